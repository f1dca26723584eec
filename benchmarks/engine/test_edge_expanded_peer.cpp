/*
 * The peer is the yardstick for the engine's speed and answers, so it is
 * checked on hand-worked networks, against a brute-force relaxation of
 * the turn rules on small generated grids, and against the engine there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "edge_expanded_peer.h"
#include "grid_network.h"
#include "route_check.h"
#include "trsp_boundary.h"

namespace
{

// Infinity compares equal to itself, so the hand-worked cases can state "no route" as an ordinary
// expected value.
constexpr double kNoRoute = std::numeric_limits<double>::infinity();

edge make_edge(int32_t id, int32_t source, int32_t target, double cost, double reverse_cost)
{
    return edge{id, source, target, cost, reverse_cost};
}

// Via ids are given nearest first: {1, 3} means edge 1 directly before the target and edge 3
// before that. Unused slots stay -1, which ends the list. The loop has no bound of its own, so the
// ids must fit the array.
restriction make_rule(int32_t target, double cost, std::initializer_list<int32_t> via)
{
    restriction r{target, cost, {-1, -1, -1, -1, -1}};
    int k = 0;
    for (int32_t id : via)
        r.via[k++] = id;
    return r;
}

// Builds a new peer for each request, because the start and end vertices are constructor
// arguments.
double peer_cost(const std::vector<edge> &edges, const std::vector<restriction> &rules, int32_t start,
                 int32_t end)
{
    EdgeExpandedPeer peer(edges.data(), edges.size(), rules.data(), rules.size(), start, end);
    return peer.search();
}

/*
 * A square with a tail: 0 -1- 1 -2- 2, and the detour 1 -3- 3 -4- 2; all
 * unit costs both ways.  Straight on from 1 to 2 costs 2, the detour 3.
 */
std::vector<edge> square()
{
    return {make_edge(1, 0, 1, 1, 1), make_edge(2, 1, 2, 1, 1), make_edge(3, 1, 3, 1, 1),
            make_edge(4, 3, 2, 1, 1)};
}

// The cost is compared exactly, so a case should use numbers whose sums are exact in binary, such
// as 0.25 and 0.5.
struct HandCase
{
    const char *name;
    std::vector<edge> edges;
    std::vector<restriction> rules;
    int32_t start, end;
    double expected;
};

TEST(EdgeExpandedPeer, HandWorkedNetworks)
{
    // On the square, a rule of 5 on the turn from edge 1 to 2 makes the straight way 1 + 1 + 5 =
    // 7, so the detour wins with 3; at 0.5 the straight way wins with 2.5. From 2 to 0 a rule on
    // edge 1 after edge 2 again makes 7 against 3, since the detour enters edge 1 from edge 3. A
    // start equal to the end is not free: with two parallel edges the way out and back costs 1 + 2
    // = 3.
    const HandCase cases[] = {
        {"single edge", {make_edge(1, 0, 1, 5, -1)}, {}, 0, 1, 5},
        {"two edges in a row", {make_edge(1, 0, 1, 5, 1), make_edge(2, 1, 2, 7, 1)}, {}, 0, 2, 12},
        {"one-way edge has no way back", {make_edge(1, 0, 1, 5, -1)}, {}, 1, 0, kNoRoute},
        {"backwards at the reverse cost", {make_edge(1, 0, 1, 5, 3)}, {}, 1, 0, 3},
        {"zero cost is open", {make_edge(1, 0, 1, 0, -1), make_edge(2, 1, 2, 0, -1)}, {}, 0, 2, 0},
        {"NaN cost is closed", {make_edge(1, 0, 1, std::nan(""), 1)}, {}, 0, 1, kNoRoute},
        {"straight on", square(), {}, 0, 2, 2},
        {"forbidden turn takes the detour", square(), {make_rule(2, 1e15, {1})}, 0, 2, 3},
        {"two forbidden turns leave no route",
         square(),
         {make_rule(2, 1e15, {1}), make_rule(4, 1e15, {3})},
         0,
         2,
         kNoRoute},
        {"dear turn loses to the detour", square(), {make_rule(2, 5, {1})}, 0, 2, 3},
        {"cheap turn keeps the way", square(), {make_rule(2, 0.5, {1})}, 0, 2, 2.5},
        {"rules on one turn add up", square(), {make_rule(2, 0.25, {1}), make_rule(2, 0.25, {1})}, 0, 2, 2.5},
        {"turn rule holds in every direction", square(), {make_rule(1, 5, {2})}, 2, 0, 3},
        {"rule without via prices entries", square(), {make_rule(2, 50, {})}, 0, 2, 3},
        {"first edge pays no rule", square(), {make_rule(1, 50, {}), make_rule(1, 50, {2})}, 0, 2, 2},
        {"rules naming no edge never apply",
         square(),
         {make_rule(2, 1e15, {99}), make_rule(99, 1e15, {1})},
         0,
         2,
         2},
        {"no U-turn onto the same edge", {make_edge(1, 0, 1, 1, 1)}, {}, 0, 0, kNoRoute},
        {"parallel edge is a way back", {make_edge(1, 0, 1, 1, 1), make_edge(2, 0, 1, 2, 2)}, {}, 0, 0, 3},
        {"first record of an id counts", {make_edge(1, 0, 1, 5, 5), make_edge(1, 0, 1, 1, 1)}, {}, 0, 1, 5},
        {"start vertex absent", square(), {}, 7, 2, kNoRoute},
        {"end vertex absent", square(), {}, 0, 7, kNoRoute},
    };
    for (const HandCase &c : cases)
    {
        EXPECT_EQ(peer_cost(c.edges, c.rules, c.start, c.end), c.expected) << c.name;
        /* The same network with widely spread ids takes the sorted id maps. */
        auto spread_edge = [](int32_t id) { return id * 1000003; };
        // Vertices 0, 1 and 2 become negative and 3 becomes 0, so this pass also covers vertex ids
        // below zero. Edge ids have to stay positive, because a negative via id ends a list.
        auto spread_node = [](int32_t id) { return id * 1000000 - 3000000; };
        std::vector<edge> edges = c.edges;
        for (edge &e : edges)
        {
            e.id = spread_edge(e.id);
            e.source = spread_node(e.source);
            e.target = spread_node(e.target);
        }
        std::vector<restriction> rules = c.rules;
        for (restriction &r : rules)
        {
            // Targets and via edges go through the same mapping as the edges, so each rule still
            // names the same turn, and id 99 still names no edge.
            r.target_id = spread_edge(r.target_id);
            for (int32_t &via : r.via)
                via = via < 0 ? via : spread_edge(via);
        }
        EXPECT_EQ(peer_cost(edges, rules, spread_node(c.start), spread_node(c.end)), c.expected)
            << c.name << ", spread ids";
    }
}

// The way 0-1-2 costs 1 for edge 1 and 1 + 0.5 for edge 2. The rule's cost belongs to the row of
// the edge being entered, not to the row before it.
TEST(EdgeExpandedPeer, RouteRowsCarryTheirOwnTurnCost)
{
    std::vector<edge> edges = square();
    std::vector<restriction> rules = {make_rule(2, 0.5, {1})};
    EdgeExpandedPeer peer(edges.data(), edges.size(), rules.data(), rules.size(), 0, 2);
    ASSERT_EQ(peer.search(), 2.5);
    std::vector<path_element> rows = peer.route();
    // An assertion that ends the test here, because the loop below indexes the three expected rows
    // by the size of the answer.
    ASSERT_EQ(rows.size(), 3u);
    const path_element expected[] = {{0, 1, 1.0}, {1, 2, 1.5}, {2, -1, 0.0}};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].vertex_id, expected[i].vertex_id) << i;
        EXPECT_EQ(rows[i].edge_id, expected[i].edge_id) << i;
        EXPECT_EQ(rows[i].cost, expected[i].cost) << i;
    }
}

// The rules with two and three via edges are the two counted. The remaining one forbids the turn
// from edge 1 to 2, which leaves the detour at 3. Had the last rule been cut down to its nearest
// via edge, the detour would cost 3 + 9 = 12, so the result also shows that such rules are left
// out whole.
TEST(EdgeExpandedPeer, CountsTheRulesItCannotModel)
{
    std::vector<edge> edges = square();
    std::vector<restriction> rules = {make_rule(2, 1e15, {1, 3}), make_rule(2, 1e15, {1}),
                                      make_rule(4, 9, {3, 1, 2})};
    EdgeExpandedPeer peer(edges.data(), edges.size(), rules.data(), rules.size(), 0, 2);
    EXPECT_EQ(peer.unmodelled_rules(), 2u);
    EXPECT_EQ(peer.search(), 3);
}

/*
 * Brute force over edge traversals straight from the arrays: relax every
 * allowed turn until nothing changes.  Rules with one via edge or none.
 */
double relaxed_cost(const std::vector<edge> &edges, const std::vector<restriction> &rules, int32_t start,
                    int32_t end)
{
    const size_t m = edges.size();
    // Each edge has two states, 2 * f for travel from source to target and 2 * f + 1 for the way
    // back; edge index 3 travelled backwards is state 7. The state must be the edge and not the
    // vertex, because the cost of the next step depends on the edge just used.
    std::vector<double> best(2 * m, kNoRoute);
    // Returns the cost of leaving from_vertex over edge f and writes the direction to slot. Any
    // vertex other than the source is taken to be the target, so callers first check that the edge
    // touches it.
    auto step_cost = [&](size_t f, int32_t from_vertex, size_t *slot) {
        *slot = edges[f].source == from_vertex ? 0 : 1;
        return *slot == 0 ? edges[f].cost : edges[f].reverse_cost;
    };
    for (size_t f = 0; f < m; ++f)
    {
        size_t slot;
        if (edges[f].source != start && edges[f].target != start)
            continue;
        double c = step_cost(f, start, &slot);
        // First edges are entered at their bare cost, as no rule applies to them. The comparison
        // is false for NaN as well as for negative costs.
        if (c >= 0)
            best[2 * f + slot] = c;
    }
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t u = 0; u < 2 * m; ++u)
        {
            // A state not reached yet has nothing to pass on; a later round picks it up once it
            // has a cost.
            if (best[u] == kNoRoute)
                continue;
            const edge &e = edges[u / 2];
            // Even states have arrived at the target of their edge, odd ones at its source.
            int32_t at = u % 2 == 0 ? e.target : e.source;
            for (size_t f = 0; f < m; ++f)
            {
                // Edges are told apart by position, so turning back on the same edge is ruled out
                // while a parallel edge remains a way back.
                if (f == u / 2 || (edges[f].source != at && edges[f].target != at))
                    continue;
                size_t slot;
                double c = step_cost(f, at, &slot);
                if (!(c >= 0))
                    continue;
                double extra = 0;
                // A rule counts if it has no via edge, or exactly one and that is the edge just
                // travelled. Costs of several matching rules add up.
                for (const restriction &r : rules)
                    if (r.target_id == edges[f].id && (r.via[0] < 0 || (r.via[0] == e.id && r.via[1] < 0)))
                        extra += r.to_cost;
                // A forbidden turn is dropped altogether, so that a route which needs one ends as
                // no route and not as a huge cost.
                if (extra >= 1e15)
                    continue;
                // The margin keeps rounding differences from counting as improvements and
                // prolonging the loop. A state still at infinity passes the test on its first
                // finite cost.
                if (best[u] + c + extra < best[2 * f + slot] - 1e-9)
                {
                    best[2 * f + slot] = best[u] + c + extra;
                    changed = true;
                }
            }
        }
    }
    double answer = kNoRoute;
    for (size_t u = 0; u < 2 * m; ++u)
    {
        const edge &e = edges[u / 2];
        // The end may be reached over several edges, so the cheapest arrival is taken. Nothing is
        // preset to zero, and a request from a vertex to itself thus needs a real round trip.
        if ((u % 2 == 0 ? e.target : e.source) == end && best[u] < answer)
            answer = best[u];
    }
    return answer;
}

struct SmallGrid
{
    GridNetwork network;
    std::vector<std::pair<int32_t, int32_t>> requests;
};

/* Small grids with dense rules, so that turns decide routes often. */
std::vector<SmallGrid> small_grids()
{
    // Four sides and twelve seeds make 48 grids; with four requests each, both comparisons below
    // run 192 searches.
    std::vector<SmallGrid> grids;
    for (int32_t side = 3; side <= 6; ++side)
    {
        for (uint64_t seed = 1; seed <= 12; ++seed)
        {
            GridNetworkOptions options;
            options.side = side;
            options.seed = seed;
            // Chains of two via edges are switched off, since relaxed_cost handles at most one.
            options.two_edge_chains = false;
            SmallGrid grid{make_grid_network(options), {}};
            // This reference points into grid.network, so it must not be used after the grid is
            // moved into the list.
            std::vector<edge> &edges = grid.network.edges;
            /* Add one more rule per edge, alternately forbidding and penalising. */
            for (size_t i = 0; i + 1 < edges.size(); ++i)
            {
                const edge &a = edges[i];
                // The factor 7 and the seed scatter the partners over the edge list. With 12 edges
                // and seed 1, index 5 is paired with (35 + 1) % 12 = 0.
                const edge &b = edges[(i * 7 + seed) % edges.size()];
                // Only two different edges that meet at a vertex can form a turn; other pairs get
                // no rule.
                bool touch = a.id != b.id &&
                    (a.source == b.source || a.source == b.target || a.target == b.source ||
                     a.target == b.target);
                if (touch)
                    grid.network.restrictions.push_back(make_rule(b.id, i % 2 ? 1e15 : 30.0, {a.id}));
            }
            // For side 3 the requests are 0 to 8, 8 to 0, 2 to 6, and seed % 9 to 4. Seed 4 then
            // asks for a way from vertex 4 back to itself, and each larger side likewise has one
            // seed whose start and end coincide.
            const int32_t last = side * side - 1;
            grid.requests = {{0, last},
                             {last, 0},
                             {side - 1, last - side + 1},
                             {static_cast<int32_t>(seed % (last + 1)), side + 1}};
            grids.push_back(std::move(grid));
        }
    }
    return grids;
}

TEST(EdgeExpandedPeer, MatchesBruteForceOnSmallGrids)
{
    for (const SmallGrid &grid : small_grids())
    {
        const GridNetwork &n = grid.network;
        for (auto [start, end] : grid.requests)
        {
            double expected = relaxed_cost(n.edges, n.restrictions, start, end);
            EdgeExpandedPeer peer(n.edges.data(), n.edges.size(), n.restrictions.data(),
                                  n.restrictions.size(), start, end);
            double got = peer.search();
            ASSERT_NEAR(got, expected, 1e-9) << "side " << n.side << " " << start << "->" << end;
            // Without a route there are no rows to check.
            if (got == kNoRoute)
                continue;
            std::vector<path_element> rows = peer.route();
            // The cost alone could agree while the rows are wrong, so the rows are also walked and
            // priced by code that shares nothing with the search.
            RouteCheck check = check_vertex_route(n.edges, n.restrictions, start, end, rows.data(),
                                                  rows.size());
            ASSERT_EQ(check.problem, "") << "side " << n.side << " " << start << "->" << end;
            ASSERT_EQ(check.mispriced_rows, 0u) << check.first_mispriced;
        }
    }
}

TEST(EdgeExpandedPeer, AgreesWithTheEngineOnSmallGrids)
{
    for (const SmallGrid &grid : small_grids())
    {
        const GridNetwork &n = grid.network;
        for (auto [start, end] : grid.requests)
        {
            EdgeExpandedPeer peer(n.edges.data(), n.edges.size(), n.restrictions.data(),
                                  n.restrictions.size(), start, end);
            double expected = peer.search();
            path_element *path = nullptr;
            int32_t count = 0;
            const char *message = nullptr;
            int32_t code = trsp_node_wrapper(n.edges.data(), static_cast<uint32_t>(n.edges.size()),
                                             n.restrictions.data(),
                                             static_cast<int32_t>(n.restrictions.size()), start, end, true,
                                             true, &path, &count, &message);
            std::string where = "side " + std::to_string(n.side) + " " + std::to_string(start) + "->" +
                std::to_string(end);
            if (expected == kNoRoute)
            {
                // The engine reports a missing route by the code -1, where the peer returns
                // infinity.
                EXPECT_EQ(code, -1) << where;
                continue;
            }
            // The message may be null, and streaming a null char pointer is not allowed, hence the
            // empty text.
            ASSERT_EQ(code, 0) << where << ": " << (message ? message : "");
            double total = 0;
            // The closing row can be summed with the rest, as it costs nothing.
            for (int32_t i = 0; i < count; ++i)
                total += path[i].cost;
            // The rows were handed over to the caller, so they are released here, before the next
            // request reuses the variables.
            free(path);
            EXPECT_NEAR(total, expected, 1e-9) << where;
        }
    }
}

}  // namespace
