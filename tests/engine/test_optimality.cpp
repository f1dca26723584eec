// The engine's answers against an exact search written from the problem
// statement, and every path it returns checked as a certificate of itself.
//
// Requests whose rules look back at most one edge, with no negative rule
// cost, have a known optimum: the engine's total must be that optimum, and
// it must fail exactly when no route exists, with the message that says
// why.  With longer via chains or negative costs the engine may miss the
// optimum (it keeps one best arrival per edge and direction), so there
// only the returned walk itself is checked.
//
// Hand-worked requests pin the oracle down, and broken rows show that the
// walk check rejects what it should.
//
// OPTIMALITY_SEED sets the first seed, OPTIMALITY_CASES the number of
// requests per test; a failure prints the values that rebuild its request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "engine_runner.h"
#include "exact_search.h"
#include "random_trsp_case.h"
#include "route_case_generator.h"
#include "route_certificate.h"
#include "route_judge.h"

namespace
{
// Negative rule costs can make a search improve for ever.  The engine polls
// once per 4096 queue pops; small requests that end need far fewer.
constexpr int kPollsBeforeInterrupt = 8;

TrspOutcome runWithInterrupt(const TrspCase &request)
{
    return runEngineWithPollBudget(request, kPollsBeforeInterrupt);
}

std::string judgeExactly(const RouteModel &model, const TrspOutcome &outcome)
{
    return judgeAgainstOptimum(model, exactOptimum(model), outcome);
}

std::string judge(const RouteModel &model, const TrspOutcome &outcome)
{
    if (!outcome.untouchedKept)
        return "an out-parameter that must be left alone was written";
    return model.dijkstraIsExact() ? judgeExactly(model, outcome)
                                   : judgeWalk(model, outcome, pricingFor(model));
}

// `shuffled` runs each request as a table in random order.
void expectRightAnswers(RuleReach reach, bool shuffled = false)
{
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    expectForSeeds(
        envOr("OPTIMALITY_SEED", 20261223), envOr("OPTIMALITY_CASES", 10000),
        [&](uint64_t seed) {
            const TrspCase request = shuffled ? shuffledTrspCase(makeRouteCase(seed, reach), seed)
                                              : makeRouteCase(seed, reach);
            const TrspOutcome outcome = runWithInterrupt(request);
            const std::string wrong = judge(RouteModel(request), outcome);
            return wrong.empty()
                ? wrong
                : wrong + "\n" + describeTrspCase(request) + "engine: " + describeTrspOutcome(outcome);
        },
        [&](uint64_t seed) {
            return "OPTIMALITY_SEED=" + std::to_string(seed) + " OPTIMALITY_CASES=1 --gtest_filter=*." + test;
        });
}

// Requests worked out by hand.  Both the oracle and the engine must give
// these answers, so that a fault in the oracle cannot hide one in the
// engine.

const double kClosed = -1.0;
const double kForbidden = 1e15;

using Kind = ExactAnswer::Kind;

/* A square 0-1-2 / 0-3-2 whose short side turns at node 1. */
const std::vector<edge> kSquare = {{1, 0, 1, 1, kClosed},
                                   {2, 1, 2, 1, kClosed},
                                   {3, 0, 3, 2, kClosed},
                                   {4, 3, 2, 2, kClosed}};
/* Edge 5 (1->2, cost 8, reverse 4) between edges 4 (0->1) and 6 (2->3). */
const std::vector<edge> kMiddle = {{4, 0, 1, 1, 1}, {5, 1, 2, 8, 4}, {6, 2, 3, 1, 1}};

const KnownAnswer kKnownAnswers[] = {
    {"points inside two one-way edges",
     edgeRequest({{7, 1, 2, 10, kClosed}, {9, 2, 3, 4, kClosed}}, {}, 7, 0.3, 9, 0.5), Kind::Found, 7 + 2},
    {"a quarter along leaves backwards at a quarter of the reverse cost",
     edgeRequest(kMiddle, {}, 5, 0.25, 4, 0.0), Kind::Found, 1 + 1},
    {"a quarter along leaves forwards at three quarters of the cost",
     edgeRequest(kMiddle, {}, 5, 0.25, 6, 1.0), Kind::Found, 6 + 1},
    {"a forbidden turn sends the route round the long side",
     vertexRequest(kSquare, {makeRestriction(2, kForbidden, {1})}, 0, 2), Kind::Found, 4},
    {"a penalty cheaper than the detour is paid",
     vertexRequest(kSquare, {makeRestriction(2, 1.5, {1})}, 0, 2), Kind::Found, 3.5},
    {"a rule without via edges prices every entry but the first",
     vertexRequest(kSquare, {makeRestriction(2, 5)}, 1, 2), Kind::Found, 1},
    {"a rule after the start edge also prices the step off its part",
     edgeRequest({{1, 0, 1, 10, kClosed}, {2, 1, 2, 1, kClosed}, {3, 1, 2, 50, kClosed}},
                 {makeRestriction(2, 100, {1})}, 1, 0.5, 2, 1.0),
     Kind::Found, 5 + 50},
    {"a rule on the end edge also prices the step onto its part",
     edgeRequest({{1, 0, 1, 1, kClosed}, {2, 1, 2, 4, kClosed}, {3, 0, 1, 3, kClosed}},
                 {makeRestriction(2, 10, {1})}, 1, 0.0, 2, 0.5),
     Kind::Found, 3 + 2},
    {"same edge backwards along a one-way edge goes round",
     edgeRequest({{1, 0, 1, 10, kClosed}, {2, 1, 0, 3, kClosed}}, {}, 1, 0.7, 1, 0.2), Kind::Found,
     3 + 3 + 2},
    {"same edge forwards is the direct share, however long",
     edgeRequest({{1, 0, 1, 5000, kClosed}}, {}, 1, 0.2, 1, 0.7), Kind::Found, 2500},
    {"back to the start needs a loop: no U-turn on one edge",
     vertexRequest({{1, 0, 1, 2, 3}, {2, 1, 1, 1, kClosed}}, {}, 0, 0), Kind::Found, 2 + 1 + 3},
    {"back to the start without a loop", vertexRequest({{1, 0, 1, 2, 3}}, {}, 0, 0), Kind::NoRoute, 0},
    {"a duplicate id is not an edge", vertexRequest({{1, 0, 1, 5, kClosed}, {1, 0, 1, 1, kClosed}}, {}, 0, 1),
     Kind::Found, 5},
    {"a closed start edge with a point inside has no start",
     edgeRequest({{1, 0, 1, kClosed, kClosed}, {2, 1, 2, 1, 1}}, {}, 1, 0.5, 2, 1.0), Kind::SourceMissing, 0},
    {"a rule after a closed start edge leaves a start without edges",
     edgeRequest({{1, 0, 1, kClosed, kClosed}, {2, 1, 2, 1, 1}}, {makeRestriction(2, 1, {1})}, 1, 0.5, 2,
                 1.0),
     Kind::NoRoute, 0},
    {"an end vertex on no edge", vertexRequest(kSquare, {}, 0, 9), Kind::DestinationMissing, 0},
    {"a position that is no number never leaves its edge",
     edgeRequest({{1, 0, 1, 4, 4}, {2, 1, 2, 1, 1}}, {}, 1, std::nan(""), 2, 1.0), Kind::NoRoute, 0},
    {"nor reaches its end along one edge", edgeRequest({{1, 0, 1, 4, 4}}, {}, 1, 0.5, 1, std::nan("")),
     Kind::NoRoute, 0},
};

class KnownAnswers : public ::testing::TestWithParam<KnownAnswer>
{
};

TEST_P(KnownAnswers, OracleAndEngineAgreeWithTheHandWorkedAnswer)
{
    const KnownAnswer &known = GetParam();
    const RouteModel model(known.request);
    const ExactAnswer exact = exactOptimum(model);
    EXPECT_EQ(exact.kind, known.kind);
    if (known.kind == Kind::Found)
    {
        EXPECT_DOUBLE_EQ(exact.cost, known.cost);
    }
    EXPECT_EQ(judge(model, runWithInterrupt(known.request)), "");
}

INSTANTIATE_TEST_SUITE_P(Optimality, KnownAnswers, ::testing::ValuesIn(kKnownAnswers),
                         [](const ::testing::TestParamInfo<KnownAnswer> &info) {
                             return caseName(info.param.name);
                         });

// Rows that do not prove their route, each with the complaint it must draw.
struct BrokenRoute
{
    const char *name;
    TrspCase request;
    std::vector<path_element> rows;
    const char *complaint;  // empty for rows that are a valid route
};

/* 0 -1-> 1 -2-> 2 -3-> 3, edge 2 two-way, entering 3 from 2 costs 5. */
const std::vector<edge> kLine = {{1, 0, 1, 1, kClosed}, {2, 1, 2, 2, 2}, {3, 2, 3, 3, kClosed}};
const std::vector<restriction> kLineRule = {makeRestriction(3, 5, {2})};

const BrokenRoute kBrokenRoutes[] = {
    {"a valid route",
     vertexRequest(kLine, kLineRule, 0, 3),
     {{0, 1, 1}, {1, 2, 2}, {2, 3, 8}, {3, -1, 0}},
     ""},
    {"a row without its rule",
     vertexRequest(kLine, kLineRule, 0, 3),
     {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}, {3, -1, 0}},
     "row 2 costs 3, the step is priced 8"},
    {"rows that do not connect",
     vertexRequest(kLine, kLineRule, 0, 3),
     {{0, 1, 1}, {2, 3, 3}, {3, -1, 0}},
     "row 0 edge 1 cannot be travelled from 0 to 2"},
    {"a one-way edge travelled backwards",
     vertexRequest(kLine, {}, 1, 0),
     {{1, 1, 1}, {0, -1, 0}},
     "row 0 edge 1 cannot be travelled from 1 to 0"},
    {"a start elsewhere",
     vertexRequest(kLine, {}, 0, 2),
     {{1, 2, 2}, {2, -1, 0}},
     "row 0 does not begin at the start vertex 0"},
    {"no closing row",
     vertexRequest(kLine, kLineRule, 0, 3),
     {{0, 1, 1}, {1, 2, 2}, {2, 3, 8}},
     "the last row is not (end vertex 3, -1, 0)"},
    {"a closing row with a cost",
     vertexRequest(kLine, {}, 0, 1),
     {{0, 1, 1}, {1, -1, 1}},
     "the last row is not (end vertex 1, -1, 0)"},
    {"a U-turn on one edge",
     vertexRequest(kLine, {}, 0, 1),
     {{0, 1, 1}, {1, 2, 2}, {2, 2, 2}, {1, -1, 0}},
     "row 2 travels the edge of the row before it again"},
    {"a forbidden step",
     vertexRequest(kLine, {makeRestriction(3, kForbidden, {2})}, 0, 3),
     {{0, 1, 1}, {1, 2, 2}, {2, 3, kForbidden + 3}, {3, -1, 0}},
     "row 2 brings the cumulative cost to"},
    {"a valid route between points",
     edgeRequest(kLine, kLineRule, 2, 0.5, 3, 0.5),
     {{-1, 2, 1}, {2, 3, 6.5}},
     ""},
    {"a point route without the rule after the start edge",
     edgeRequest(kLine, kLineRule, 2, 0.5, 3, 0.5),
     {{-1, 2, 1}, {2, 3, 1.5}},
     "row 1 costs 1.5, the step is priced 6.5"},
    {"a point route that names its start vertex",
     edgeRequest(kLine, {}, 2, 0.5, 3, 1.0),
     {{1, 2, 1}, {2, 3, 3}, {3, -1, 0}},
     "row 0 does not name the start edge 2 at vertex -1"},
    {"a point route that ends on another edge",
     edgeRequest(kLine, {}, 2, 0.0, 3, 0.5),
     {{1, 2, 2}, {2, 2, 1.5}},
     "row 1 does not name the end edge 3"},
    {"the direct share at the wrong cost",
     edgeRequest(kLine, {}, 2, 0.25, 2, 0.75),
     {{-1, 2, 2}},
     "one row cannot leave the start point and reach the end point"},
};

void PrintTo(const BrokenRoute &broken, std::ostream *out)
{
    *out << broken.name;
}

class BrokenRoutes : public ::testing::TestWithParam<BrokenRoute>
{
};

TEST_P(BrokenRoutes, DrawTheirComplaint)
{
    const BrokenRoute &broken = GetParam();
    const RouteCheck check = checkRoute(RouteModel(broken.request), broken.rows, RowPricing::EveryRow);
    const std::string problems = joined(check.problems);
    if (*broken.complaint == '\0')
    {
        EXPECT_EQ(problems, "");
    }
    else
    {
        EXPECT_NE(problems.find(broken.complaint), std::string::npos) << problems;
    }
}

INSTANTIATE_TEST_SUITE_P(RouteCertificate, BrokenRoutes, ::testing::ValuesIn(kBrokenRoutes),
                         [](const ::testing::TestParamInfo<BrokenRoute> &info) {
                             return caseName(info.param.name);
                         });

// The search prices the step onto X with X's predecessors at that moment.
// Here the start is left along edge 1 (cost 0), then 2 (cost 10), and
// entering 3 after 2 after 1 earns -5: edge 3 is reached at 6 and expanded,
// and entering 4 after 3, 2, 1 earns -3 (4 reached at 13).  Only then does
// the way over 5 (10.5) and 6 (-11 after 5) reach edge 2 more cheaply
// (9.5), but entering 3 along that way earns nothing (10.5 is not below 6),
// so 3 keeps its cost while its predecessor's way has changed.  The rows
// then price the walk 5, 6, 2, 3, 4 at 13 although it costs 20.5.
TEST(RouteCertificate, NegativeCostsAndLongViaChainsLeaveRowsOffTheirWalk)
{
    const TrspCase request = vertexRequest({{1, 0, 1, 0, kClosed},
                                            {2, 1, 2, 10, kClosed},
                                            {3, 2, 3, 1, kClosed},
                                            {4, 3, 9, 10, kClosed},
                                            {5, 0, 5, 10.5, kClosed},
                                            {6, 5, 1, 0, kClosed}},
                                           {makeRestriction(3, -5, {2, 1}), makeRestriction(4, -3, {3, 2, 1}),
                                            makeRestriction(6, -11, {5})},
                                           0, 9);
    const TrspOutcome outcome = runWithInterrupt(request);
    TrspOutcome expected;
    expected.rows = {{0, 5, 10.5}, {5, 6, -11}, {1, 2, 10}, {2, 3, -3.5}, {3, 4, 7}, {9, -1, 0}};
    ASSERT_TRUE(sameTrspOutcome(outcome, expected)) << describeTrspOutcome(outcome);

    const RouteModel model(request);
    const RouteCheck strict = checkRoute(model, outcome.rows, RowPricing::EveryRow);
    EXPECT_EQ(joined(strict.problems),
              "  row 3 costs -3.5, the step is priced 1\n"
              "  row 4 costs 7, the step is priced 10\n");
    EXPECT_DOUBLE_EQ(strict.pricedCost, 20.5);
    EXPECT_EQ(pricingFor(model), RowPricing::ShortSightedRows);
    EXPECT_EQ(joined(checkRoute(model, outcome.rows, pricingFor(model)).problems), "");
}

TEST(Optimality, TotalIsTheExactOptimumWhenRulesLookBackOneEdge)
{
    expectRightAnswers(RuleReach::OneEdge);
}

TEST(Optimality, EveryReturnedPathIsAValidWalk)
{
    expectRightAnswers(RuleReach::FiveEdges);
}

// The same on tables in random order, with every graph renumbered.
TEST(Optimality, ShuffledTablesKeepTheOptimumAndValidWalks)
{
    AlwaysRenumber always;
    expectRightAnswers(RuleReach::OneEdge, true);
    expectRightAnswers(RuleReach::FiveEdges, true);
}
}  // namespace
