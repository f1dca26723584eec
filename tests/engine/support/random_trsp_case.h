// One engine request as plain data (edges, restrictions, vertex or edge
// mode), a seeded generator of small adversarial requests, a printer that
// writes a request back as pasteable initialisers, and a runner that sends
// a request through any pair of entry points with the boundary's signatures.
#ifndef RANDOM_TRSP_CASE_H
#define RANDOM_TRSP_CASE_H

#include <cstdint>
#include <string>
#include <vector>

#include "trsp_boundary.h"

struct TrspCase
{
    std::vector<edge> edges;
    std::vector<restriction> restrictions;
    bool edgeMode = false;
    // Vertex ids in vertex mode, edge ids in edge mode.
    int32_t start = 0;
    int32_t end = 0;
    // Positions along the start and end edge; edge mode only.
    double startPos = 0.0;
    double endPos = 0.0;
};

struct TrspCaseSize
{
    int32_t minNodes, maxNodes;
    int32_t minEdges, maxEdges;
    int32_t maxRestrictions;  // besides those read off the route
};

// Small enough that every tie, loop and id clash is likely to matter.
constexpr TrspCaseSize kSmallTrspCase{1, 12, 0, 25, 6};
// Large enough that the search queue holds many entries of equal cost.
constexpr TrspCaseSize kMediumTrspCase{20, 150, 50, 400, 40};

// Small requests written out in tests.
TrspCase vertexRequest(std::vector<edge> edges, std::vector<restriction> rules, int32_t start, int32_t end);
TrspCase edgeRequest(std::vector<edge> edges, std::vector<restriction> rules, int32_t startEdge,
                     double startPos, int32_t endEdge, double endPos);

// Graphs chosen to hit ties, loops, duplicate and huge ids, closed and
// one-way edges, odd costs and restriction chains that really occur on paths.
// The same seed and size always give the same case.
TrspCase makeRandomTrspCase(uint64_t seed, const TrspCaseSize &size = kSmallTrspCase);

// The same network as a table that lost its order: the edge rows in a
// seeded random order, the vertex ids and the edge ids each renamed by a
// seeded random permutation of the ids the case uses (restrictions and the
// request follow; ids that name nothing stay as they are).
TrspCase shuffledTrspCase(const TrspCase &c, uint64_t seed);

// Makes the engine renumber every graph for locality for the scope's
// lifetime, small ones included (by default it keeps a local input order).
struct AlwaysRenumber
{
    AlwaysRenumber();
    ~AlwaysRenumber();
};

// The case as C++ initialisers, doubles printed exactly.
std::string describeTrspCase(const TrspCase &c);

struct TrspEntryPoints
{
    decltype(&::trsp_node_wrapper) node;
    decltype(&::trsp_edge_wrapper) edge;
};

struct TrspOutcome
{
    int32_t rc = 0;
    std::string message;  // set only when rc is not 0
    std::vector<path_element> rows;
    // The out-parameters that must not be written (the message on success,
    // the result and its count on failure) still hold what the caller put in.
    bool untouchedKept = true;
};

TrspOutcome runTrspCase(const TrspCase &c, const TrspEntryPoints &entry);

/* The engine's trsp_route_vertices or trsp_route_edges on the case under
 * `call`, with an interrupt check added that stops the engine after `polls`
 * polls (the engine polls once per 4096 queue pops), for requests that
 * negative rule costs can make endless.  A failure is rc -1 with the
 * status's text, as runTrspCase gives it. */
TrspOutcome runEngineWithPollBudget(const TrspCase &c, int polls, trsp_call call = {});

/* An unsigned number from the environment, or `fallback` when unset. */
uint64_t envOr(const char *name, uint64_t fallback);

// Same return code, message, row count and rows; costs compared bit for bit.
bool sameTrspOutcome(const TrspOutcome &a, const TrspOutcome &b);

std::string describeTrspOutcome(const TrspOutcome &o);

#endif  // RANDOM_TRSP_CASE_H
