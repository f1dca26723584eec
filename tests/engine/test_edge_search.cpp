// Vertex-to-vertex searches without turn restrictions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine_runner.h"

namespace
{
// Vertex-to-vertex requests run on small hand-made networks, and the answers are compared with
// written-out rows or failure messages. The table feeds one parameterized test through runVertex;
// the contract tests after it call trsp_node_wrapper directly where the raw out parameters matter.
// Edges read as id, source, target, cost, reverse cost, and a negative or NaN cost closes that
// direction while zero leaves it open.
const double kClosed = -1.0;
const std::vector<restriction> kNone;

struct SearchCase
{
    const char *name;
    // Order matters: equal totals are settled by position in this list, and of two records with
    // one id the first counts.
    std::vector<edge> edges;
    int32_t start;
    int32_t end;
    // Rows are vertex, edge left by, cost; a found route closes with its end vertex, edge -1 and
    // cost 0.
    Outcome expected;
};

// In the detour case 1-3-2 costs 1 + 2 = 3 against 10 for the direct edge. A vertex in no accepted
// edge gives a "Not Found" naming its side, the start being reported first when both are absent; a
// known but unreachable vertex gives "Path Not Found". With a repeated id, vertex 3 occurs just in
// the ignored record, so it counts as absent.
const SearchCase kCases[] = {
    {"single edge forwards", {{1, 10, 11, 5.0, 3.0}}, 10, 11, found({{10, 1, 5.0}, {11, -1, 0.0}})},
    {"single edge backwards", {{1, 10, 11, 5.0, 3.0}}, 11, 10, found({{11, 1, 3.0}, {10, -1, 0.0}})},
    {"one-way edge is not travelled back", {{1, 10, 11, 5.0, kClosed}}, 11, 10, failed("Path Not Found")},
    {"NaN cost closes a direction", {{1, 10, 11, NAN, 2.0}}, 10, 11, failed("Path Not Found")},
    {"zero cost is open",
     {{1, 1, 2, 0.0, kClosed}, {2, 2, 3, 0.0, kClosed}},
     1,
     3,
     found({{1, 1, 0.0}, {2, 2, 0.0}, {3, -1, 0.0}})},
    {"cheaper detour wins",
     {{1, 1, 2, 10.0, 10.0}, {2, 1, 3, 1.0, 1.0}, {3, 3, 2, 2.0, 2.0}},
     1,
     2,
     found({{1, 2, 1.0}, {3, 3, 2.0}, {2, -1, 0.0}})},
    /* Equal totals: the route whose last edge has the lower index wins. */
    {"tie: lower last edge index wins",
     {{1, 1, 2, 1.0, kClosed}, {2, 2, 3, 1.0, kClosed}, {3, 1, 4, 1.0, kClosed}, {4, 4, 3, 1.0, kClosed}},
     1,
     3,
     found({{1, 1, 1.0}, {2, 2, 1.0}, {3, -1, 0.0}})},
    {"tie: same network, other edge order",
     {{3, 1, 4, 1.0, kClosed}, {4, 4, 3, 1.0, kClosed}, {1, 1, 2, 1.0, kClosed}, {2, 2, 3, 1.0, kClosed}},
     1,
     3,
     found({{1, 3, 1.0}, {4, 4, 1.0}, {3, -1, 0.0}})},
    /* Node 3 is reached at cost 2 both ways; edge 5 keeps the predecessor
     * that was expanded first. */
    {"tie: first predecessor is kept",
     {{1, 1, 2, 1.0, kClosed},
      {2, 2, 3, 1.0, kClosed},
      {3, 1, 4, 1.0, kClosed},
      {4, 4, 3, 1.0, kClosed},
      {5, 3, 5, 1.0, kClosed}},
     1,
     5,
     found({{1, 1, 1.0}, {2, 2, 1.0}, {3, 5, 1.0}, {5, -1, 0.0}})},
    {"start equals end: round trip",
     {{1, 1, 2, 1.0, kClosed}, {2, 2, 1, 2.0, kClosed}},
     1,
     1,
     found({{1, 1, 1.0}, {2, 2, 2.0}, {1, -1, 0.0}})},
    {"start equals end: loop at the start",
     {{1, 1, 2, 1.0, 1.0}, {7, 1, 1, 4.0, 4.0}},
     1,
     1,
     found({{1, 7, 4.0}, {1, -1, 0.0}})},
    {"start equals end: no U-turn on one edge", {{1, 1, 2, 1.0, 1.0}}, 1, 1, failed("Path Not Found")},
    {"negative vertex ids",
     {{1, -5, -3, 2.0, kClosed}, {2, -3, 0, 2.0, kClosed}},
     -5,
     0,
     found({{-5, 1, 2.0}, {-3, 2, 2.0}, {0, -1, 0.0}})},
    {"repeated id: later record ignored",
     {{1, 1, 2, 1.0, 1.0}, {1, 1, 3, 1.0, 1.0}},
     1,
     3,
     failed("Destination Not Found")},
    {"start absent", {{1, 1, 2, 1.0, 1.0}}, 9, 2, failed("Source Not Found")},
    {"start and end absent", {{1, 1, 2, 1.0, 1.0}}, 9, 8, failed("Source Not Found")},
    {"end absent", {{1, 1, 2, 1.0, 1.0}}, 1, 8, failed("Destination Not Found")},
    {"no edges", {}, 1, 2, failed("Source Not Found")},
    {"start with only incoming edges",
     {{1, 1, 2, 1.0, kClosed}, {2, 3, 1, 1.0, kClosed}},
     1,
     3,
     failed("Path Not Found")},
};

class EdgeSearch : public ::testing::TestWithParam<SearchCase>
{
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SearchCase.
void PrintTo(const SearchCase &c, std::ostream *out)
{
    *out << c.name;
}
}  // namespace

TEST_P(EdgeSearch, GivesTheExpectedRows)
{
    const SearchCase &c = GetParam();
    EXPECT_EQ(runVertex(c.edges, kNone, c.start, c.end), c.expected) << c.name;
}

// GoogleTest does not accept the spaces and colons of these names, hence caseName; the results
// must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeSearch, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return caseName(info.param.name); });

// Both vertices exist and the one-way edge is asked for backwards, so the failure comes from the
// search, not from the vertex lookup.
TEST(EdgeSearchContract, FailureLeavesTheResultOutParametersAlone)
{
    std::vector<edge> edges = {{1, 1, 2, 1.0, kClosed}};
    path_element sentinel[1];
    path_element *path = sentinel;
    int32_t count = 42;
    const char *message = nullptr;
    EXPECT_EQ(trsp_node_wrapper(edges.data(), 1, nullptr, 0, 2, 1, true, true, &path, &count, &message), -1);
    EXPECT_EQ(path, sentinel);
    EXPECT_EQ(count, 42);
    EXPECT_STREQ(message, "Path Not Found");
}

TEST(EdgeSearchContract, SuccessLeavesTheMessageAlone)
{
    std::vector<edge> edges = {{1, 1, 2, 1.0, kClosed}};
    path_element *path = nullptr;
    int32_t count = 0;
    const char *sentinel = "untouched";
    const char *message = sentinel;
    ASSERT_EQ(trsp_node_wrapper(edges.data(), 1, nullptr, 0, 1, 2, true, true, &path, &count, &message), 0);
    // Compares pointers, not text: the message must not even be redirected to an equal string.
    EXPECT_EQ(message, sentinel);
    // One row for the edge and one for the end vertex.
    EXPECT_EQ(count, 2);
    // The rows belong to the caller, who releases them with free.
    std::free(path);
}

// Costs differ by direction, so treating an edge as two-way would show: 1 to 3 costs 1 + 4 = 5, 3
// to 1 costs 2.
TEST(EdgeSearchContract, DirectedFlagHasNoEffect)
{
    std::vector<edge> edges = {{1, 1, 2, 1.0, kClosed}, {2, 2, 3, 4.0, 1.0}, {3, 1, 3, 9.0, 2.0}};
    for (int32_t start = 1; start <= 3; ++start)
        for (int32_t end = 1; end <= 3; ++end)
            EXPECT_EQ(runVertex(edges, kNone, start, end, true), runVertex(edges, kNone, start, end, false))
                << start << " -> " << end;
}

TEST(EdgeSearchContract, LongRouteThroughManyEdges)
{
    /* A path of 300000 edges: reconstruction must not recurse per edge. */
    const int32_t n = 300000;
    std::vector<edge> edges;
    for (int32_t i = 0; i < n; ++i)
        edges.push_back({i + 1, i, i + 1, 1.0, 1.0});
    Outcome outcome = runVertex(edges, kNone, 0, n);
    // Fatal, as is the size check, because the row indexing below needs a complete route.
    ASSERT_EQ(outcome.code, 0) << outcome.message;
    ASSERT_EQ(outcome.rows.size(), static_cast<size_t>(n) + 1);
    EXPECT_EQ(outcome.rows[n - 1], (Row{n - 1, n, 1.0}));
    EXPECT_EQ(outcome.total(), static_cast<double>(n));
}
