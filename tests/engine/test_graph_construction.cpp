// Connection lists and node lists as the search sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "graph/GraphDefinition.h"
#include "random_trsp_case.h"

namespace
{
using Ids = std::vector<int32_t>;
const double kClosed = -1.0;

struct Built
{
    GraphDefinition graph;
    explicit Built(const std::vector<edge> &edges)
    {
        graph.construct_graph(edges.data(), static_cast<uint32_t>(edges.size()));
    }
    /* Connection list as edge ids. */
    Ids list(int32_t edgeId, bool atEnd)
    {
        Ids ids;
        for (int32_t index : graph.connectedEdges(graph.edgeIndexOf(edgeId), atEnd))
            ids.push_back(graph.edgeAt(index).edgeId);
        return ids;
    }
    Ids atNode(int32_t nodeId)
    {
        Ids ids;
        for (int32_t index : graph.edgesAtNode(nodeId))
            ids.push_back(graph.edgeAt(index).edgeId);
        return ids;
    }
};
}  // namespace

TEST(GraphConstruction, OneWayEdgeOnlyLinksTowardsItsOpenEnd)
{
    Built b({{1, 1, 2, 5.0, kClosed}, {2, 2, 3, 1.0, 1.0}});
    EXPECT_EQ(b.list(1, true), Ids({2}));
    EXPECT_EQ(b.list(1, false), Ids());
    EXPECT_EQ(b.list(2, false), Ids({1}));
    EXPECT_EQ(b.list(2, true), Ids());
}

TEST(GraphConstruction, ClosedEdgeHasNoListsButIsNamedByNeighbours)
{
    Built b({{1, 1, 2, kClosed, NAN}, {2, 2, 3, 1.0, 1.0}});
    EXPECT_EQ(b.list(1, true), Ids());
    EXPECT_EQ(b.list(1, false), Ids());
    EXPECT_EQ(b.list(2, false), Ids({1}));
    EXPECT_EQ(b.atNode(2), Ids({1, 2}));
}

TEST(GraphConstruction, ParallelEdgesNameEachOtherAtBothEnds)
{
    Built b({{1, 1, 2, 1.0, 1.0}, {2, 2, 1, 1.0, 1.0}});
    EXPECT_EQ(b.list(1, true), Ids({2}));
    EXPECT_EQ(b.list(1, false), Ids({2}));
    EXPECT_EQ(b.list(2, true), Ids({1}));
    EXPECT_EQ(b.list(2, false), Ids({1}));
}

TEST(GraphConstruction, ListsFollowTheOrderOfAddition)
{
    Built b({{4, 0, 1, 1.0, 1.0}, {9, 1, 2, 1.0, 1.0}, {3, 3, 1, 1.0, 1.0}, {7, 1, 4, 1.0, 1.0}});
    EXPECT_EQ(b.atNode(1), Ids({4, 9, 3, 7}));
    EXPECT_EQ(b.list(9, false), Ids({4, 3, 7}));
    EXPECT_EQ(b.list(3, true), Ids({4, 9, 7}));
    EXPECT_EQ(b.list(4, true), Ids({9, 3, 7}));
}

TEST(GraphConstruction, RepeatedIdKeepsTheFirstRecordOnly)
{
    Built b({{1, 1, 2, 1.0, 1.0}, {1, 5, 6, 2.0, 2.0}, {2, 2, 3, 1.0, 1.0}});
    EXPECT_EQ(b.graph.storedEdgeCount(), 2);
    EXPECT_EQ(b.atNode(5), Ids());
    EXPECT_EQ(b.atNode(2), Ids({1, 2}));
    EXPECT_EQ(b.graph.edgeAt(b.graph.edgeIndexOf(1)).cost, 1.0);
}

TEST(GraphConstruction, LoopIsListedTwiceAtItsNode)
{
    Built b({{1, 1, 2, 1.0, 1.0}, {5, 2, 2, 1.0, 1.0}, {2, 2, 3, 1.0, 1.0}});
    EXPECT_EQ(b.atNode(2), Ids({1, 5, 5, 2}));
    /* Edges meet the loop once per listing. */
    EXPECT_EQ(b.list(1, true), Ids({5, 5, 2}));
    EXPECT_EQ(b.list(2, false), Ids({1, 5, 5}));
    /* The loop leads on to the edges before it once and to later ones
     * twice, at both of its ends. */
    EXPECT_EQ(b.list(5, true), Ids({1, 2, 2}));
    EXPECT_EQ(b.list(5, false), Ids({1, 2, 2}));
}

/* Renumbered for locality, node 5's edges come in the order 3, 9 (3 is met
 * from node 1, before 5 is reached) and the loop 8 after both; the lists
 * still follow the input order. */
TEST(GraphConstruction, RenumberedGraphKeepsTheInputOrder)
{
    AlwaysRenumber always;
    Built b({{9, 5, 6, 1.0, 1.0},
             {8, 5, 5, 1.0, 1.0},
             {4, 0, 1, 1.0, 1.0},
             {3, 1, 5, 1.0, 1.0},
             {7, 1, 4, 1.0, 1.0}});
    EXPECT_EQ(b.atNode(5), Ids({9, 8, 8, 3}));
    EXPECT_EQ(b.atNode(1), Ids({4, 3, 7}));
    EXPECT_EQ(b.list(3, true), Ids({9, 8, 8}));
    EXPECT_EQ(b.list(8, true), Ids({9, 3, 3}));
    EXPECT_EQ(b.list(9, false), Ids({8, 8, 3}));
}

/* A node with more edges than the renumbering's record of run places can
 * count (16 bits): the runs are put in input order another way, the hub's
 * and its neighbours' alike. */
TEST(GraphConstruction, RenumberedHubWithLongRunKeepsTheInputOrder)
{
    AlwaysRenumber always;
    constexpr int32_t kSpokes = 70000;
    const int32_t loopId = kSpokes + 1, rimId = kSpokes + 2;
    std::vector<int32_t> leaves(kSpokes);
    std::iota(leaves.begin(), leaves.end(), 1);
    std::shuffle(leaves.begin(), leaves.end(), std::mt19937(3));
    std::vector<edge> edges;
    Ids expected;
    for (int32_t k = 0; k < kSpokes; ++k)
    {
        if (k == kSpokes / 2)
        {
            edges.push_back({loopId, 0, 0, 1.0, 1.0});
            expected.insert(expected.end(), {loopId, loopId});
        }
        edges.push_back({leaves[k], leaves[k], 0, 1.0, 1.0});
        expected.push_back(leaves[k]);
    }
    edges.push_back({rimId, leaves[1], leaves[0], 1.0, 1.0});
    Built b(edges);
    EXPECT_EQ(b.atNode(0), expected);
    EXPECT_EQ(b.atNode(leaves[0]), Ids({leaves[0], rimId}));
    EXPECT_EQ(b.list(rimId, false), Ids({leaves[1]}));
}

TEST(GraphConstruction, LoopListsDependOnTheLoopsOwnCosts)
{
    Built b({{5, 2, 2, 1.0, kClosed}, {2, 2, 3, 1.0, 1.0}});
    EXPECT_EQ(b.list(5, true), Ids({2, 2}));
    EXPECT_EQ(b.list(5, false), Ids());
}

TEST(GraphConstruction, SparseAndNegativeIdsAreMappedLikeDenseOnes)
{
    /* Ids far apart take the sorted form of the id maps. */
    Built b({{2000000000, -2000000000, 7, 1.0, 1.0},
             {-5, 7, 2100000000, 1.0, 1.0},
             {2000000000, 7, 8, 1.0, 1.0}});
    EXPECT_EQ(b.graph.storedEdgeCount(), 2);
    EXPECT_EQ(b.atNode(7), Ids({2000000000, -5}));
    EXPECT_EQ(b.atNode(8), Ids());
    EXPECT_EQ(b.list(-5, false), Ids({2000000000}));
    EXPECT_EQ(b.graph.edgeIndexOf(12345), -1);
}

TEST(GraphConstruction, EmptyInputBuildsAnEmptyGraph)
{
    Built b({});
    EXPECT_EQ(b.graph.storedEdgeCount(), 0);
    EXPECT_EQ(b.atNode(0), Ids());
}
