// Turn restrictions: which steps a rule prices, and the rule list the
// entry points build.
#include <gtest/gtest.h>

#include "graph/GraphDefinition.h"
#include "engine_runner.h"

// The engine's global rule list. The RuleTable tests read it after a call to see what that call
// built from its restrictions.
extern RuleList ruleTable;

namespace
{
// A negative cost closes that direction of an edge.
const double kClosed = -1.0;

/* Edges 1 (10->11), 2 (11->12), 3 (12->13), one-way, cost 1 each. */
const std::vector<edge> kLine3 = {{1, 10, 11, 1.0, kClosed},
                                  {2, 11, 12, 1.0, kClosed},
                                  {3, 12, 13, 1.0, kClosed}};

/* Edges 1..7 in a line 0 -> 7, cost 1 each. */
std::vector<edge> line7()
{
    // Edge i runs from node i - 1 to node i. Seven edges leave room for a target, five via edges
    // and one edge ahead of them, so a search can start on the chain's first edge or one edge too
    // late.
    std::vector<edge> edges;
    for (int32_t i = 1; i <= 7; ++i)
        edges.push_back({i, i - 1, i, 1.0, kClosed});
    return edges;
}

// One request and its whole expected answer. The name also becomes part of the test's name, and
// GoogleTest requires those to be unique within the suite.
struct RuleCase
{
    const char *name;
    std::vector<edge> edges;
    std::vector<restriction> restrictions;
    int32_t start;
    int32_t end;
    // Rows are node, edge left by and cost of that step; the last row has edge -1 and cost 0. A
    // matching rule's cost is included in the row of the edge being entered, not the one before
    // it.
    Outcome expected;
};

// Restrictions are written as target edge, added cost and via edges, nearest to the target first.
// In the first case {3, 100, {2, 1}} matches the route 1, 2, 3, so edge 3 costs 1 + 100 = 101.
// Where several rules match, their costs add up: 1 + 2 + 0.5 + 4 = 7.5.
const RuleCase kCases[] = {
    {"chain of two via edges matches from the start of edge 1",
     kLine3,
     {makeRestriction(3, 100.0, {2, 1})},
     10,
     13,
     found({{10, 1, 1.0}, {11, 2, 1.0}, {12, 3, 101.0}, {13, -1, 0.0}})},
    {"chain does not match when the search starts on edge 2",
     kLine3,
     {makeRestriction(3, 100.0, {2, 1})},
     11,
     13,
     found({{11, 2, 1.0}, {12, 3, 1.0}, {13, -1, 0.0}})},
    {"one via edge",
     kLine3,
     {makeRestriction(3, 5.0, {2})},
     11,
     13,
     found({{11, 2, 1.0}, {12, 3, 6.0}, {13, -1, 0.0}})},
    {"one via edge that is not the one left",
     kLine3,
     {makeRestriction(3, 5.0, {1})},
     10,
     13,
     found({{10, 1, 1.0}, {11, 2, 1.0}, {12, 3, 1.0}, {13, -1, 0.0}})},
    {"no via edge prices every entry from another edge",
     kLine3,
     {makeRestriction(2, 7.0)},
     10,
     13,
     found({{10, 1, 1.0}, {11, 2, 8.0}, {12, 3, 1.0}, {13, -1, 0.0}})},
    {"the first edge of a route is never priced",
     kLine3,
     {makeRestriction(2, 7.0)},
     11,
     13,
     found({{11, 2, 1.0}, {12, 3, 1.0}, {13, -1, 0.0}})},
    {"the same restriction twice adds twice",
     kLine3,
     {makeRestriction(3, 2.5, {2}), makeRestriction(3, 2.5, {2})},
     11,
     13,
     found({{11, 2, 1.0}, {12, 3, 6.0}, {13, -1, 0.0}})},
    {"all matching rules add up",
     kLine3,
     {makeRestriction(3, 2.0, {2}), makeRestriction(3, 0.5, {2, 1}), makeRestriction(3, 4.0)},
     10,
     13,
     found({{10, 1, 1.0}, {11, 2, 1.0}, {12, 3, 7.5}, {13, -1, 0.0}})},
    {"ids that no edge has change nothing",
     kLine3,
     {makeRestriction(99, 50.0, {2}), makeRestriction(3, 50.0, {98}), makeRestriction(3, 50.0, {2, 97})},
     10,
     13,
     found({{10, 1, 1.0}, {11, 2, 1.0}, {12, 3, 1.0}, {13, -1, 0.0}})},
    {"via list ends at the first negative slot",
     kLine3,
     {[] {
         // The via slots become 2, a negative one, then 55. The rule is still expected to match
         // after edge 2 alone and give 1 + 9 = 10; if 55 were read as part of the chain, edge 3
         // would cost 1.
         restriction r = makeRestriction(3, 9.0, {2});
         r.via[2] = 55;
         return r;
     }()},
     11,
     13,
     found({{11, 2, 1.0}, {12, 3, 10.0}, {13, -1, 0.0}})},
    {"five via edges match from the start of edge 2",
     line7(),
     {makeRestriction(7, 50.0, {6, 5, 4, 3, 2})},
     1,
     7,
     found({{1, 2, 1.0}, {2, 3, 1.0}, {3, 4, 1.0}, {4, 5, 1.0}, {5, 6, 1.0}, {6, 7, 51.0}, {7, -1, 0.0}})},
    {"five via edges do not match from the start of edge 3",
     line7(),
     {makeRestriction(7, 50.0, {6, 5, 4, 3, 2})},
     2,
     7,
     found({{2, 3, 1.0}, {3, 4, 1.0}, {4, 5, 1.0}, {5, 6, 1.0}, {6, 7, 1.0}, {7, -1, 0.0}})},
    /* Edge 2 is travelled backwards (from node 12 to 11) and 1 too. */
    {"rules match whichever way the edges are travelled",
     {{1, 10, 11, kClosed, 1.0}, {2, 11, 12, kClosed, 1.0}, {3, 12, 13, kClosed, 1.0}},
     {makeRestriction(1, 3.0, {2})},
     12,
     10,
     found({{12, 2, 1.0}, {11, 1, 4.0}, {10, -1, 0.0}})},
    /* Turning from 1 onto 2 is forbidden; the detour 1, 3, 4 costs more. */
    {"a 1e15 restriction forbids the turn",
     {{1, 0, 1, 1.0, kClosed}, {2, 1, 2, 1.0, kClosed}, {3, 1, 3, 5.0, kClosed}, {4, 3, 2, 5.0, kClosed}},
     {makeRestriction(2, 1e15, {1})},
     0,
     2,
     found({{0, 1, 1.0}, {1, 3, 5.0}, {3, 4, 5.0}, {2, -1, 0.0}})},
    {"a forbidden only turn leaves no path",
     kLine3,
     {makeRestriction(3, 1e15, {2})},
     10,
     13,
     failed("Path Not Found")},
    /* Turning from 1 straight onto 3 is forbidden, so the route takes the
     * loop at node 2 first; the loop must lead on to edge 3, which was
     * stored after it. */
    {"a loop leads on to edges stored after it",
     {{1, 1, 2, 1.0, kClosed}, {2, 2, 2, 1.0, kClosed}, {3, 2, 3, 1.0, kClosed}},
     {makeRestriction(3, 1e15, {1})},
     1,
     3,
     found({{1, 1, 1.0}, {2, 2, 1.0}, {2, 3, 1.0}, {3, -1, 0.0}})},
    /* A negative restriction cost is a bonus and can win the route. */
    {"negative restriction cost is added as it is",
     {{1, 0, 1, 1.0, kClosed}, {2, 1, 2, 5.0, kClosed}, {3, 1, 3, 1.0, kClosed}, {4, 3, 2, 1.0, kClosed}},
     {makeRestriction(2, -4.5, {1})},
     0,
     2,
     found({{0, 1, 1.0}, {1, 2, 0.5}, {2, -1, 0.0}})},
};

class TurnRules : public ::testing::TestWithParam<RuleCase>
{
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RuleCase. It makes a failing parameter print its name instead of its raw bytes.
void PrintTo(const RuleCase &c, std::ostream *out)
{
    *out << c.name;
}
}  // namespace

TEST_P(TurnRules, PriceTheMatchingSteps)
{
    const RuleCase &c = GetParam();
    // The whole outcome is compared, rows and failure message alike, so a rule charged on the
    // wrong step fails even when the total is right.
    EXPECT_EQ(runVertex(c.edges, c.restrictions, c.start, c.end), c.expected) << c.name;
}

// Test names may hold only letters, digits and underscores, so the descriptive names go through
// caseName first.
INSTANTIATE_TEST_SUITE_P(Cases, TurnRules, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return caseName(info.param.name); });

TEST(RuleTable, IsRefilledOnEveryCall)
{
    // This rule's via slots are 7, a negative one, then 9. Its entry is expected to hold 3 and 7
    // only.
    restriction gap = makeRestriction(3, 1.5, {7});
    gap.via[2] = 9;
    std::vector<restriction> restrictions = {makeRestriction(3, 2.0, {2, 1}), gap, makeRestriction(4, 0.5),
                                             makeRestriction(5, 1.0, {1, 2, 3, 4, 5})};
    // The route itself does not matter here, only the table the call leaves behind. Rules for
    // edges 4 and 5, which the network lacks, are still expected in it.
    runVertex(kLine3, restrictions, 10, 13);
    // An assertion that ends the test, since the lines below index four entries.
    ASSERT_EQ(ruleTable.size(), 4u);
    // idCount covers the target as well as the via edges: the target comes first, then the via
    // edges nearest first. A full rule with five via edges therefore has six ids.
    auto ids = [](const RuleListEntry &e) { return std::vector<int32_t>(e.ids, e.ids + e.idCount); };
    EXPECT_EQ(ids(ruleTable[0]), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(ruleTable[0].cost, 2.0);
    EXPECT_EQ(ids(ruleTable[1]), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(ids(ruleTable[2]), (std::vector<int32_t>{4}));
    EXPECT_EQ(ids(ruleTable[3]), (std::vector<int32_t>{5, 1, 2, 3, 4, 5}));

    /* A second call without restrictions sees none. */
    EXPECT_EQ(runVertex(kLine3, {}, 11, 13), found({{11, 2, 1.0}, {12, 3, 1.0}, {13, -1, 0.0}}));
    EXPECT_TRUE(ruleTable.empty());
    // The same request with and without a rule: 1 + 1 + 5 = 7, then 2 again. A rule left over from
    // the earlier call would keep the second total at 7.
    std::vector<restriction> priced = {makeRestriction(3, 5.0, {2})};
    EXPECT_EQ(runVertex(kLine3, priced, 11, 13).total(), 7.0);
    EXPECT_EQ(runVertex(kLine3, {}, 11, 13).total(), 2.0);
}

TEST(RuleTable, RestrictionCostIsReadFromThePredecessorChain)
{
    GraphDefinition graph;
    std::vector<restriction> none;
    // Entries are cost, id count and ids, target first. The first prices edge 3 at 100 only when
    // reached through 1 and then 2; the second adds 4 with no condition on the edges before.
    RuleList rules = {{100.0, 3, {3, 2, 1}}, {4.0, 1, {3}}};
    path_element *path = nullptr;
    int32_t count = 0;
    const char *message = nullptr;
    // The search has to run first: it loads the edges and rules into the graph and leaves the
    // predecessors that getRestrictionCost reads. Later lookups mean nothing if it failed, so the
    // test stops here in that case.
    ASSERT_EQ(graph.my_dijkstra(kLine3.data(), 3, 10, 13, &path, &count, &message, rules), 0);
    // The path is the caller's to release, with free. It is not inspected, as only the graph's
    // state matters below.
    free(path);
    /* After the search, no rule applies from an unknown edge except the
     * one without preceding edges. */
    EXPECT_EQ(graph.getRestrictionCost(-1, graph.edgeAt(graph.edgeIndexOf(3)), true), 4.0);
    // Both rules have edge 3 as their target, so entering edge 2 adds nothing, whatever came
    // before it.
    EXPECT_EQ(graph.getRestrictionCost(0, graph.edgeAt(graph.edgeIndexOf(2)), true), 0.0);
}
