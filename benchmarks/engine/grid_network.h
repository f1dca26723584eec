/*
 * grid_network.h
 *
 * A seeded, synthetic road network: a square grid of intersections with
 * random costs, some one-way streets and turn restrictions.  The engine
 * benchmark searches it in memory; the server-level benchmark loads the
 * same networks into PostgreSQL through the CSV writers below, so one
 * (side, seed) pair names one network everywhere.
 */
#ifndef VELMORA_GRID_NETWORK_H
#define VELMORA_GRID_NETWORK_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "trsp_boundary.h"

/* A turn priced at this or more can never be taken. */
constexpr double kForbiddenTurnCost = 1e15;

struct GridNetworkOptions
{
    int32_t side = 707; /* intersections per row and per column */
    uint64_t seed = 1;
    bool two_edge_chains = true; /* add some (target, [a, b]) restrictions */
    /* Share of the intersections that also get a chain of 2 to 5 via edges
     * (the long-chain variant); 0 for none. */
    double long_chain_share = 0.0;
};

/*
 * Vertex r * side + c is the intersection in row r, column c; edge ids run
 * from 1 to edges.size().  The two corner requests below always have a
 * route: every edge at vertex 0 and at the far corner is two-way and no
 * restriction is placed at either corner.
 */
struct GridNetwork
{
    int32_t side = 0;
    std::vector<edge> edges;
    std::vector<restriction> restrictions;
    int32_t start_vertex = 0;  /* corner (0, 0) */
    int32_t end_vertex = 0;    /* corner (side - 1, side - 1) */
    int32_t start_edge_id = 0; /* an edge at start_vertex */
    int32_t end_edge_id = 0;   /* an edge at end_vertex */
};

/*
 * Fills edges and restrictions for the given options; the same options
 * always give the same network.  Roughly 2 * side * (side - 1) edges:
 * side 707 gives about a million.  Costs are uniform in [1, 100), about
 * 10% of the edges are one-way (reverse_cost -1), about 5% of the
 * intersections forbid one turn and about 5% penalise one (20 to 200).
 * The two-edge chains come after the one-edge restrictions, so the network
 * without them is the same network minus a tail; the long chains come last,
 * drawn from a stream of their own, so the long-chain variant is the same
 * network plus a tail.
 */
void make_grid_network(const GridNetworkOptions &options, std::vector<edge> &edges,
                       std::vector<restriction> &restrictions);

GridNetwork make_grid_network(const GridNetworkOptions &options);

/*
 * The same network as a table that lost every order: vertex ids and edge
 * ids renumbered by seeded random permutations (of 0 .. side * side - 1 and
 * 1 .. edges) and the edge rows in seeded random order.  Restrictions and
 * the corner requests follow the new ids; the restriction rows keep their
 * order.
 */
GridNetwork shuffle_grid_network(const GridNetwork &network, uint64_t seed);

/*
 * The orders a table of the same network may come in.  The rows are
 * reordered only; ids, vertices and restrictions stay as they are, except
 * for kShuffled, which is shuffle_grid_network (random ids as well).
 *   kRows:       as generated, intersection by intersection, row by row
 *   kTwoPass:    every east-west street first (row by row), then every
 *                north-south one (column by column), as a table filled in
 *                two passes
 *   kStreetName: street by street in the order of their names ("Avenue 1",
 *                "Avenue 10", "Avenue 100", ..., "Street 1", ...)
 *   kWayId:      streets cut into ways of 2 to 12 edges, the ways in the
 *                order of ids drawn at random (an import's ids)
 *   kClustered:  in the order of a Hilbert curve over the intersections,
 *                as a table clustered on a spatial index
 *   kRandomRows: the rows in random order, the ids as generated
 */
enum class GridLayout
{
    kRows,
    kTwoPass,
    kStreetName,
    kWayId,
    kClustered,
    kRandomRows,
    kShuffled
};

/* The layout's name as the programs take it ("two-pass", ...); false for an
 * unknown name. */
const char *grid_layout_name(GridLayout layout);
bool parse_grid_layout(const char *name, GridLayout *layout);
extern const GridLayout kAllGridLayouts[7];

GridNetwork lay_out_grid_network(const GridNetwork &network, GridLayout layout, uint64_t seed);

/* Number of edge ids in a restriction's via list. */
int via_length(const restriction &r);

/*
 * CSV with a header line, loadable with COPY ... (FORMAT csv, HEADER):
 * id,source,target,cost,reverse_cost and target_id,via_path,to_cost, where
 * via_path is the via ids nearest first, as in "12,7".  Doubles are written
 * with 17 significant digits so that they load back bit for bit.  Return
 * false when a write fails.
 */
bool write_edges_csv(FILE *out, const std::vector<edge> &edges);
bool write_restrictions_csv(FILE *out, const std::vector<restriction> &restrictions);

#endif /* VELMORA_GRID_NETWORK_H */
