// Requests between points on edges: virtual start and end nodes, the rows
// they shape, the direct answer along one edge, and rules on the start and
// end edges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine_runner.h"

namespace
{
// Each table row describes a network, its rules and two points, every point being an edge id with
// a position along that edge; one parameterized test hands them to runEdge and compares the
// outcome. A point strictly inside an edge acts as a virtual node: a route starting there has
// vertex -1 in its first row, and one ending there has no closing row with edge -1. Positions 0
// and 1 stand for the edge's real source and target. When both points share an edge, the direct
// stretch competes with ways round through the network.
const double kClosed = -1.0;

struct PointCase
{
    const char *name;
    std::vector<edge> edges;
    // Via edges are listed backwards from the priced edge: a rule on 3 with {2, 1} matches the
    // sequence 1, 2, 3. Its cost is added to the row that enters the priced edge.
    std::vector<restriction> restrictions;
    // An edge id, not an index. An unknown start is reported before an unknown end.
    int32_t startEdge;
    // Fraction of the way from source to target. On an edge costing 8 forwards and 4 back, 0.25
    // leaves 0.75 * 8 = 6 to the target and 0.25 * 4 = 1 to the source.
    double startPos;
    int32_t endEdge;
    // Arriving from the source costs this fraction of the forward cost: 0.75 on an edge of cost 8
    // adds 6.
    double endPos;
    // A direct answer along one edge is a single row with vertex -1, even from position 0 to 1.
    Outcome expected;
};

/* Edge 5 (1->2, cost 8, reverse 4) between edge 4 (0->1) and edge 6 (2->3). */
const std::vector<edge> kMiddle = {{4, 0, 1, 1.0, 1.0}, {5, 1, 2, 8.0, 4.0}, {6, 2, 3, 1.0, 1.0}};

// Going round from 0.75 to 0.25 on a one-way edge of cost 8 takes 0.25 * 8 = 2 to its target, 1
// for the way back and 0.25 * 8 = 2 again, so the edge appears in two rows. Rule costs are not
// scaled by position: ending halfway along an edge of cost 10 under a rule of 50 gives 5 + 50 =
// 55. An edge closed both ways is reported as not found, but once a rule names it the failure
// becomes "Path Not Found".
const PointCase kCases[] = {
    {"points inside two one-way edges",
     {{7, 1, 2, 10.0, kClosed}, {9, 2, 3, 4.0, kClosed}},
     {},
     7,
     0.3,
     9,
     0.5,
     found({{-1, 7, 10.0 * (1 - 0.3)}, {2, 9, 2.0}})},
    {"quarter position leaves forwards at 3/4 of the cost",
     kMiddle,
     {},
     5,
     0.25,
     6,
     1.0,
     found({{-1, 5, 6.0}, {2, 6, 1.0}, {3, -1, 0.0}})},
    {"quarter position leaves backwards at 1/4 of the reverse cost",
     kMiddle,
     {},
     5,
     0.25,
     4,
     0.0,
     found({{-1, 5, 1.0}, {1, 4, 1.0}, {0, -1, 0.0}})},
    {"positions 0 and 1 use the real nodes",
     {{1, 1, 2, 2.0, kClosed}, {2, 2, 3, 3.0, kClosed}},
     {},
     1,
     0.0,
     2,
     1.0,
     found({{1, 1, 2.0}, {2, 2, 3.0}, {3, -1, 0.0}})},
    {"end inside an edge reached backwards", kMiddle, {}, 4, 0.0, 5, 0.75, found({{0, 4, 1.0}, {1, 5, 6.0}})},
    {"start inside a one-way edge must leave forwards",
     {{1, 1, 2, 10.0, kClosed}, {2, 1, 3, 1.0, 1.0}},
     {},
     1,
     0.5,
     2,
     1.0,
     failed("Path Not Found")},
    {"start inside a one-way edge, way on from its end",
     {{1, 1, 2, 10.0, kClosed}, {2, 1, 3, 1.0, 1.0}, {3, 2, 3, 1.0, kClosed}},
     {},
     1,
     0.5,
     2,
     1.0,
     found({{-1, 1, 5.0}, {2, 3, 1.0}, {3, -1, 0.0}})},
    {"same edge forwards", {{1, 1, 2, 8.0, 4.0}}, {}, 1, 0.25, 1, 0.75, found({{-1, 1, 4.0}})},
    {"same edge backwards", {{1, 1, 2, 8.0, 4.0}}, {}, 1, 0.75, 1, 0.25, found({{-1, 1, 2.0}})},
    {"same edge, equal positions", {{1, 1, 2, 8.0, 4.0}}, {}, 1, 0.5, 1, 0.5, found({{-1, 1, 0.0}})},
    {"same edge backwards on a one-way edge, no way round",
     {{1, 1, 2, 8.0, kClosed}},
     {},
     1,
     0.75,
     1,
     0.25,
     failed("Path Not Found")},
    {"same edge backwards on a one-way edge goes round",
     {{1, 1, 2, 8.0, kClosed}, {2, 2, 1, 1.0, kClosed}},
     {},
     1,
     0.75,
     1,
     0.25,
     found({{-1, 1, 2.0}, {2, 2, 1.0}, {1, 1, 2.0}})},
    {"same edge from 0 to 1 is one row", {{1, 1, 2, 8.0, 4.0}}, {}, 1, 0.0, 1, 1.0, found({{-1, 1, 8.0}})},
    {"same edge: a cheaper way round beats the direct route",
     {{1, 1, 2, 100.0, 100.0}, {2, 1, 3, 1.0, 1.0}, {3, 3, 2, 1.0, 1.0}},
     {},
     1,
     0.0,
     1,
     1.0,
     found({{1, 2, 1.0}, {3, 3, 1.0}, {2, -1, 0.0}})},
    /* Only the direct route exists and it costs more than 1000. */
    {"same edge: a long direct route is still found",
     {{1, 1, 2, 4000.0, kClosed}},
     {},
     1,
     0.25,
     1,
     0.75,
     found({{-1, 1, 2000.0}})},
    {"NaN start position gives no usable virtual edge",
     {{1, 1, 2, 10.0, 10.0}, {2, 2, 3, 1.0, 1.0}},
     {},
     1,
     NAN,
     2,
     1.0,
     failed("Path Not Found")},

    /* Rules on the start edge also apply after a virtual start edge. */
    {"rule after the start edge applies from inside it",
     {{1, 1, 2, 10.0, kClosed}, {2, 2, 3, 1.0, kClosed}},
     {makeRestriction(2, 100.0, {1})},
     1,
     0.5,
     2,
     1.0,
     found({{-1, 1, 5.0}, {2, 2, 101.0}, {3, -1, 0.0}})},
    {"chain through the start edge does not match from inside it",
     {{1, 1, 2, 10.0, kClosed}, {2, 2, 3, 1.0, kClosed}, {3, 3, 4, 1.0, kClosed}},
     {makeRestriction(3, 100.0, {2, 1})},
     1,
     0.5,
     3,
     1.0,
     found({{-1, 1, 5.0}, {2, 2, 1.0}, {3, 3, 1.0}, {4, -1, 0.0}})},
    {"chain through the start edge matches from its start node",
     {{1, 1, 2, 10.0, kClosed}, {2, 2, 3, 1.0, kClosed}, {3, 3, 4, 1.0, kClosed}},
     {makeRestriction(3, 100.0, {2, 1})},
     1,
     0.0,
     3,
     1.0,
     found({{1, 1, 10.0}, {2, 2, 1.0}, {3, 3, 101.0}, {4, -1, 0.0}})},
    /* Rules on entering the end edge also price entering its virtual end edge. */
    {"rule on the end edge applies to a point inside it",
     {{1, 1, 2, 2.0, kClosed}, {2, 2, 3, 10.0, kClosed}},
     {makeRestriction(2, 50.0, {1})},
     1,
     0.0,
     2,
     0.5,
     found({{1, 1, 2.0}, {2, 2, 55.0}})},
    {"start edge closed both ways",
     {{1, 1, 2, kClosed, kClosed}, {2, 2, 3, 1.0, 1.0}},
     {},
     1,
     0.5,
     2,
     1.0,
     failed("Source Not Found")},
    {"start edge closed both ways, with a rule after it",
     {{1, 1, 2, kClosed, kClosed}, {2, 2, 3, 1.0, 1.0}},
     {makeRestriction(2, 5.0, {1})},
     1,
     0.5,
     2,
     1.0,
     failed("Path Not Found")},
    {"end edge closed both ways",
     {{1, 1, 2, kClosed, kClosed}, {2, 2, 3, 1.0, 1.0}},
     {},
     2,
     1.0,
     1,
     0.5,
     failed("Destination Not Found")},
    {"end edge closed both ways, with a rule on it",
     {{1, 1, 2, kClosed, kClosed}, {2, 2, 3, 1.0, 1.0}},
     {makeRestriction(1, 5.0)},
     2,
     1.0,
     1,
     0.5,
     failed("Path Not Found")},

    {"unknown start edge", kMiddle, {}, 99, 0.5, 6, 0.5, failed("Source Not Found")},
    {"unknown end edge", kMiddle, {}, 4, 0.5, 99, 0.5, failed("Destination Not Found")},
    {"unknown start and end edges", kMiddle, {}, 98, 0.5, 99, 0.5, failed("Source Not Found")},
    {"largest edge id holds a point",
     {{INT32_MAX, 1, 2, 10.0, 10.0}, {5, 2, 3, 4.0, 4.0}},
     {},
     INT32_MAX,
     0.5,
     5,
     0.5,
     found({{-1, INT32_MAX, 5.0}, {2, 5, 2.0}})},
    /* Id 3 is one above every input id: no rule can name a virtual edge. */
    {"rule naming an id no edge has never matches a virtual edge",
     {{1, 1, 2, 10.0, kClosed}, {2, 2, 3, 4.0, kClosed}},
     {makeRestriction(2, 100.0, {3}), makeRestriction(3, 100.0, {1}), makeRestriction(4, 100.0)},
     1,
     0.5,
     2,
     0.5,
     found({{-1, 1, 5.0}, {2, 2, 2.0}})},
};

class EdgeToEdge : public ::testing::TestWithParam<PointCase>
{
};
// Failure reports then show the case name instead of a dump of the struct's bytes; it has to share
// PointCase's namespace to be found.
void PrintTo(const PointCase &c, std::ostream *out)
{
    *out << c.name;
}
}  // namespace

TEST_P(EdgeToEdge, GivesTheExpectedRows)
{
    const PointCase &c = GetParam();
    // Both positions are passed on unchecked, so the NaN case reaches the engine as it stands.
    EXPECT_EQ(runEdge(c.edges, c.restrictions, c.startEdge, c.startPos, c.endEdge, c.endPos), c.expected)
        << c.name;
}

// Two names that caseName maps to the same text would clash, so a new case needs a distinct name.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeToEdge, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return caseName(info.param.name); });
