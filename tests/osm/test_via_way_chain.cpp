// The chain search of restriction relations on small hand-drawn networks.
// Nodes are numbered so that each case reads as a sketch: way 2 drawn
// {12, 11} runs from node 12 to node 11.  A movement is written edge by
// edge as way:node>node in travel order, the from-edge first and the
// to-edge last.
#include "network_builder.h"
#include "road_input.h"
#include "skip_reason.h"
#include "via_way_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora_osm
{
namespace
{

// Zero is free to be the mark because the cases number their nodes from 10 up.
constexpr int64_t missing_node = 0;  // in a way's nodes: a node the file lacks

// The nodes stand in drawing order; oneway closes the direction against that order and leaves the
// drawn one open.
struct TestWay
{
    int64_t id;
    std::vector<int64_t> nodes;
    bool oneway = false;
};

// A case fills in either via_node or via_ways. Its reason is compared only when movement is
// nullptr, so cases that expect a chain leave it as {}.
struct ChainCase
{
    const char *name;
    std::vector<TestWay> ways;
    int64_t from;
    int64_t via_node;  // 0 when the via is ways
    // In the relation's order, which need not be the travel order: {5, 3, 2, 4} must still come
    // out as 2, 3, 4, 5.
    std::vector<int64_t> via_ways;
    int64_t to;
    const char *movement;  // nullptr when the relation is rejected
    SkipReason reason;
};

// Fills the parallel arrays way by way. Ways {10, 11}, {11, 12, missing_node, 13, 14} and {14, 15}
// give pieces that start at refs 0, 2, 4 and 6, and first_piece becomes 0, 1, 3, 4: the middle way
// owns pieces 1 and 2.
RoutableWays make_ways(const std::vector<TestWay> &test_ways)
{
    RoutableWays ways;
    // The leading zero lets way i own the pieces from first_piece[i] up to, but not including,
    // first_piece[i + 1].
    ways.first_piece.push_back(0);
    for (const TestWay &way : test_ways)
    {
        // Taken before the pushes below, so it is the position this way is about to get.
        uint32_t index = static_cast<uint32_t>(ways.way_count());
        ways.osm_id.push_back(way.id);
        ways.highway_class.push_back(0);
        ways.forward.push_back(1);
        ways.backward.push_back(way.oneway ? 0 : 1);
        ways.speed_forward_kmh.push_back(50);
        ways.speed_backward_kmh.push_back(50);
        ways.name_begin.push_back(no_index);
        ways.name_size.push_back(0);
        // Starts closed for each way, so that a piece cannot run on from the way before.
        bool piece_open = false;
        for (int64_t node : way.nodes)
        {
            if (node == missing_node)
            {
                piece_open = false;
                continue;
            }
            // A piece opens only at a node that is present. A missing node at the start or end of
            // a way, or two in a row, therefore leaves no empty piece behind.
            if (!piece_open)
            {
                ways.piece_way.push_back(index);
                ways.piece_first_ref.push_back(static_cast<uint32_t>(ways.ref_node.size()));
                piece_open = true;
            }
            ways.ref_node.push_back(node);
            // The place follows from the number alone, so ways that share a node agree on it: node
            // 12 lies at longitude 0.012, latitude 0.
            ways.ref_location.emplace_back(0.001 * static_cast<double>(node % 100),
                                           0.001 * static_cast<double>(node / 100));
        }
        // Written even for a way without pieces, whose range is then empty; skipping it would
        // shift the ranges of later ways.
        ways.first_piece.push_back(static_cast<uint32_t>(ways.piece_count()));
    }
    return ways;
}

// Gives no_index for an id that the case does not draw; the test asserts on this for the from-way
// and the to-way.
uint32_t way_index(const RoutableWays &ways, int64_t id)
{
    auto it = std::find(ways.osm_id.begin(), ways.osm_id.end(), id);
    return it == ways.osm_id.end() ? no_index : static_cast<uint32_t>(it - ways.osm_id.begin());
}

// "way:a>b" for edge travelled from vertex start.
std::string edge_text(const RoutableWays &ways, const Network &network, uint32_t edge, uint32_t start)
{
    // A start at neither end yields "?", which no expected movement contains, so a wrong vertex
    // fails the comparison instead of printing as a plausible step.
    uint32_t source = network.edge_source[edge];
    uint32_t target = network.edge_target[edge];
    if (start != source && start != target)
        return "?";
    uint32_t end = start == source ? target : source;
    return std::to_string(ways.osm_id[network.edge_way[edge]]) + ":" +
        std::to_string(network.vertex_node[start]) + ">" + std::to_string(network.vertex_node[end]);
}

// Turns a chain into the notation of the cases. after_vertex[i] is where edges[i] ends, so both
// lists need the same length; for the single via way they hold the edges of ways 1 and 2 and the
// vertices of nodes 11 and 12.
std::string movement_text(const RoutableWays &ways, const Network &network, const ViaChain &chain)
{
    if (chain.edges.empty() || chain.edges.size() != chain.after_vertex.size())
        return "malformed";
    std::string text;
    for (size_t i = 0; i < chain.edges.size(); ++i)
    {
        uint32_t e = chain.edges[i];
        uint32_t end = chain.after_vertex[i];
        // The chain stores only where an edge ends; its start is the opposite end, whichever way
        // the edge was drawn.
        uint32_t other = network.edge_source[e] == end ? network.edge_target[e] : network.edge_source[e];
        // Each edge must start where the one before it ended.
        if (i > 0 && other != chain.after_vertex[i - 1])
            return text + " (gap)";
        text += edge_text(ways, network, e, other) + " ";
    }
    // The to-edge is kept apart from edges and has no after_vertex of its own: it leaves from the
    // last vertex reached.
    return text + edge_text(ways, network, chain.to_edge, chain.after_vertex.back());
}

// Several cases differ from a neighbour in one detail. Way {10, 11, 12} can reach node 11 from 10
// and from 12, which is rejected, while its one-way twin leaves only 10>11. The length limit
// counts the from-edge but not the to-edge: one plus four via ways makes five and passes, one plus
// five makes six and fails.
const std::vector<ChainCase> chain_cases = {
    {"via node between two ways", {{1, {10, 11}}, {2, {11, 12}}}, 1, 11, {}, 2, "1:10>11 2:11>12", {}},
    {"via node that the to-way does not reach",
     {{1, {10, 11}}, {2, {12, 13}}},
     1,
     11,
     {},
     2,
     nullptr,
     SkipReason::not_connected},
    {"from-way one-way away from the via node",
     {{1, {11, 10}, true}, {2, {11, 12}}},
     1,
     11,
     {},
     2,
     nullptr,
     SkipReason::wrong_direction},
    {"from-way passing through the via node",
     {{1, {10, 11, 12}}, {2, {11, 13}}},
     1,
     11,
     {},
     2,
     nullptr,
     SkipReason::via_inside_way},
    {"one-way from-way through the via node has one edge arriving",
     {{1, {10, 11, 12}, true}, {2, {11, 13}}},
     1,
     11,
     {},
     2,
     "1:10>11 2:11>13",
     {}},
    {"single via way",
     {{1, {10, 11}}, {2, {11, 12}}, {3, {12, 13}}},
     1,
     0,
     {2},
     3,
     "1:10>11 2:11>12 3:12>13",
     {}},
    {"via ways listed out of order",
     {{1, {10, 11}}, {2, {11, 12}}, {3, {12, 13}}, {4, {13, 14}}},
     1,
     0,
     {3, 2},
     4,
     "1:10>11 2:11>12 3:12>13 4:13>14",
     {}},
    {"via way drawn against the travel direction",
     {{1, {10, 11}}, {2, {12, 11}}, {3, {12, 13}}},
     1,
     0,
     {2},
     3,
     "1:10>11 2:11>12 3:12>13",
     {}},
    {"one-way via way drawn against the travel direction",
     {{1, {10, 11}}, {2, {12, 11}, true}, {3, {12, 13}}},
     1,
     0,
     {2},
     3,
     nullptr,
     SkipReason::wrong_direction},
    {"gap between the via ways",
     {{1, {10, 11}}, {2, {11, 12}}, {3, {13, 14}}, {4, {14, 15}}},
     1,
     0,
     {2, 3},
     4,
     nullptr,
     SkipReason::not_connected},
    {"via way cut by a node missing from the file",
     {{1, {10, 11}}, {2, {11, 12, missing_node, 13, 14}}, {3, {14, 15}}},
     1,
     0,
     {2},
     3,
     nullptr,
     SkipReason::not_connected},
    {"from-way not touching the via way",
     {{1, {10, 11}}, {2, {12, 13}}, {3, {13, 14}}},
     1,
     0,
     {2},
     3,
     nullptr,
     SkipReason::not_connected},
    {"to-way not touching the via way",
     {{1, {10, 11}}, {2, {11, 12}}, {3, {13, 14}}},
     1,
     0,
     {2},
     3,
     nullptr,
     SkipReason::not_connected},
    // Ways 2 and 3 make a loop at node 11: 2 then 3, or 3 then 2 (both
    // travelled against their drawing) lead back to 11.
    {"via ways that chain both ways round a loop",
     {{1, {10, 11}}, {2, {11, 20, 12}}, {3, {12, 21, 11}}, {4, {11, 13}}},
     1,
     0,
     {2, 3},
     4,
     nullptr,
     SkipReason::ambiguous},
    {"five edges, as many as a via_path holds",
     {{1, {10, 11}}, {2, {11, 12}}, {3, {12, 13}}, {4, {13, 14}}, {5, {14, 15}}, {6, {15, 16}}},
     1,
     0,
     {5, 3, 2, 4},
     6,
     "1:10>11 2:11>12 3:12>13 4:13>14 5:14>15 6:15>16",
     {}},
    {"five via ways",
     {{1, {10, 11}},
      {2, {11, 12}},
      {3, {12, 13}},
      {4, {13, 14}},
      {5, {14, 15}},
      {6, {15, 16}},
      {7, {16, 17}}},
     1,
     0,
     {2, 3, 4, 5, 6},
     7,
     nullptr,
     SkipReason::chain_too_long},
    // Side streets at 12..15 cut way 2 into five edges: six with the from-edge.
    {"one via way of five edges",
     {{1, {10, 11}},
      {2, {11, 12, 13, 14, 15, 16}},
      {3, {16, 17}},
      {8, {12, 30}},
      {9, {13, 31}},
      {10, {14, 32}},
      {11, {15, 33}}},
     1,
     0,
     {2},
     3,
     nullptr,
     SkipReason::chain_too_long},
};

// Builds a separate network for each case and runs the search on it. The ASSERT checks leave the
// whole test on failure, so later cases do not run then; the EXPECT checks let the loop go on.
TEST(ViaWayChain, FindsTheOneChainOrSaysWhyNot)
{
    for (const ChainCase &c : chain_cases)
    {
        SCOPED_TRACE(c.name);
        RoutableWays ways = make_ways(c.ways);
        Network network;
        build_network(ways, &network);
        // members keeps only a pointer to this vector, so it has to stay alive and unmoved until
        // the search returns.
        std::vector<uint32_t> via_ways;
        for (int64_t id : c.via_ways)
            via_ways.push_back(way_index(ways, id));
        ChainMembers members;
        members.from_way = way_index(ways, c.from);
        members.to_way = way_index(ways, c.to);
        members.via_ways = &via_ways;
        if (c.via_node != 0)
            members.via_vertex = network.vertex_of_node(c.via_node);
        ASSERT_NE(members.from_way, no_index);
        ASSERT_NE(members.to_way, no_index);
        // Holds both ways: a via node must be found as a vertex of the network, and with via ways
        // the member must still have its initial no_index.
        ASSERT_EQ(c.via_node != 0, members.via_vertex != no_index);

        ViaChain chain;
        SkipReason reason = SkipReason::missing_member;  // never returned by the search
        bool found = find_via_chain(ways, network, members, &chain, &reason);
        if (c.movement)
        {
            ASSERT_TRUE(found) << skip_reason_text(reason);
            EXPECT_EQ(movement_text(ways, network, chain), c.movement);
        }
        else
        {
            // An unexpected chain is printed as a movement, which shows the route the search took.
            ASSERT_FALSE(found) << movement_text(ways, network, chain);
            // Compared as text so that a failure names both reasons in words.
            EXPECT_STREQ(skip_reason_text(reason), skip_reason_text(c.reason));
        }
    }
}

}  // namespace
}  // namespace velmora_osm
