// The exact via-chain search (a call with exact_via_chains) against an
// independent exact search over (traversal, the five traversals before it).
//
// With chains of two to five via edges and no negative rule cost the
// engine's total must be the optimum, it must fail exactly when no route
// exists, and its rows must be a valid walk whose every row is its step's
// price, a point inside the start or end edge counting as that edge.  With
// no rule of two or more via edges, on and off must give the same rows bit
// for bit.  With negative costs the walk is still checked.
//
// CHAINS_SEED sets the first seed, CHAINS_CASES the number of requests per
// test; a failure prints the values that rebuild its request.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <ostream>
#include <string>

#include "chain_exact_search.h"
#include "engine_runner.h"
#include "exact_search.h"
#include "random_trsp_case.h"
#include "route_case_generator.h"
#include "route_certificate.h"
#include "route_judge.h"

namespace
{

// Negative rule costs can make a search improve for ever; small requests
// that end need far fewer polls (one per 4096 queue pops).
constexpr int kPollsBeforeInterrupt = 8;

TrspOutcome runWithSetting(const TrspCase &request, bool exact)
{
    return runEngineWithPollBudget(request, kPollsBeforeInterrupt, withExactViaChains(exact));
}

RouteModel exactPricing(const TrspCase &request)
{
    return RouteModel(request, RouteModel::StartPiece::CountsAsItsEdge);
}

std::string judgeExact(const TrspCase &request, const TrspOutcome &outcome)
{
    if (!outcome.untouchedKept)
        return "an out-parameter that must be left alone was written";
    const RouteModel model = exactPricing(request);
    return judgeAgainstOptimum(model, exactChainOptimum(model), outcome);
}

std::string reproduce(uint64_t seed)
{
    return "CHAINS_SEED=" + std::to_string(seed) + " CHAINS_CASES=1 --gtest_filter=*." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Runs `check` on the seeds of this test run.
void expectForChainSeeds(const std::function<std::string(uint64_t)> &check)
{
    expectForSeeds(envOr("CHAINS_SEED", 20261224), envOr("CHAINS_CASES", 10000), check, reproduce);
}

std::string failure(const std::string &wrong, const TrspCase &request, const std::string &outcomes)
{
    return wrong.empty() ? wrong : wrong + "\n" + describeTrspCase(request) + outcomes;
}

// Requests worked out by hand, each with the total both the oracle and the
// engine must give (NoRoute: "Path Not Found").
const double kClosed = -1.0;
const double kForbidden = 1e15;
using Kind = ExactAnswer::Kind;

// A divided road: the north carriageway runs east (1: node 1 -> 2, then
// 2: 2 -> 3), the south one west (5: 6 -> 4, then 4: 4 -> 5); connector 3
// joins them at the median opening (2 - 4), cross street 6 meets the
// opening from the north (7 - 2), and 7 links node 1 with the cross street
// (1 - 7).  Turning from the connector onto the south carriageway after
// coming along the north one is a U-turn, forbidden by the chain 4 after
// 3 after 1.  The same turn after coming down the cross street is legal.
const std::vector<edge> kDividedRoad = {{1, 1, 2, 1, kClosed}, {2, 2, 3, 1, kClosed}, {3, 2, 4, 1, 1},
                                        {4, 4, 5, 1, kClosed}, {5, 6, 4, 1, kClosed}, {6, 7, 2, 1, 1},
                                        {7, 1, 7, 2, 2}};
const std::vector<restriction> kNoUTurn = {makeRestriction(4, kForbidden, {3, 1})};

// A line 0 -1-> 1 -2-> 2 -3-> 3 -4-> 4 -5-> 5 -6-> 6 with a detour edge
// 7 (0 -> 6) of cost 50; every line edge costs 1.
const std::vector<edge> kLine = {{1, 0, 1, 1, kClosed}, {2, 1, 2, 1, kClosed}, {3, 2, 3, 1, kClosed},
                                 {4, 3, 4, 1, kClosed}, {5, 4, 5, 1, kClosed}, {6, 5, 6, 1, kClosed},
                                 {7, 0, 6, 50, kClosed}};

const KnownAnswer kKnownAnswers[] = {
    {"divided road the U-turn through the connector is forbidden but the cross street is not",
     vertexRequest(kDividedRoad, kNoUTurn, 1, 5), Kind::Found, 2 + 1 + 1 + 1},
    {"divided road from the north carriageway there is no legal way west",
     vertexRequest({{1, 1, 2, 1, kClosed}, {3, 2, 4, 1, 1}, {4, 4, 5, 1, kClosed}}, kNoUTurn, 1, 5),
     Kind::NoRoute, 0},
    {"a five edge chain prices only the whole chain",
     vertexRequest(kLine, {makeRestriction(6, 100, {5, 4, 3, 2, 1})}, 0, 6), Kind::Found, 50},
    {"a five edge chain that the route starts inside does not match",
     vertexRequest(kLine, {makeRestriction(6, 100, {5, 4, 3, 2, 1})}, 1, 6), Kind::Found, 5},
    {"nested chains both add to one step",
     vertexRequest(kLine,
                   {makeRestriction(4, 20, {3, 2}), makeRestriction(4, 25, {3, 2, 1}),
                    makeRestriction(4, 1, {3})},
                   0, 6),
     Kind::Found, 50},
    {"nested chains where only the shorter matches",
     vertexRequest(kLine, {makeRestriction(4, 20, {3, 2}), makeRestriction(4, 25, {3, 2, 1})}, 1, 6),
     Kind::Found, 5 + 20},
    {"overlapping chains each price their own step",
     vertexRequest(kLine,
                   {makeRestriction(4, 10, {3, 2}), makeRestriction(5, 10, {4, 3}),
                    makeRestriction(6, 20, {5, 4, 3})},
                   0, 6),
     Kind::Found, 6 + 10 + 10 + 20},
    {"a chain that begins inside another chain",
     vertexRequest(kLine, {makeRestriction(6, 30, {5, 4, 3, 2, 1}), makeRestriction(5, 30, {4, 3})}, 0, 6),
     Kind::Found, 50},
    {"a chain from the start edge counts the piece from the start point",
     edgeRequest(kLine, {makeRestriction(3, 100, {2, 1})}, 1, 0.5, 4, 1.0), Kind::Found,
     0.5 + 1 + 1 + 1 + 100},
    {"a chain onto the end edge prices the piece to the end point",
     edgeRequest(kLine, {makeRestriction(4, 100, {3, 2})}, 1, 0.0, 4, 0.5), Kind::Found, 3 + 0.5 + 100},
    {"a chain from the start edge onto the end edge",
     edgeRequest(kLine, {makeRestriction(3, kForbidden, {2, 1})}, 1, 0.5, 3, 0.5), Kind::NoRoute, 0},
    {"a forbidden chain from the start edge leaves the other way open",
     edgeRequest({{1, 0, 1, 2, 2}, {2, 1, 2, 1, 1}, {3, 2, 0, 1, 1}},
                 {makeRestriction(3, kForbidden, {2, 1})}, 1, 0.5, 3, 0.5),
     Kind::Found, 1 + 0.5},
};

class KnownAnswers : public ::testing::TestWithParam<KnownAnswer>
{
};

TEST_P(KnownAnswers, OracleAndEngineAgreeWithTheHandWorkedAnswer)
{
    const KnownAnswer &known = GetParam();
    const ExactAnswer exact = exactChainOptimum(exactPricing(known.request));
    EXPECT_EQ(exact.kind, known.kind);
    if (known.kind == Kind::Found)
    {
        EXPECT_DOUBLE_EQ(exact.cost, known.cost);
    }
    const TrspOutcome outcome = runWithSetting(known.request, true);
    EXPECT_EQ(judgeExact(known.request, outcome), "") << describeTrspOutcome(outcome);
}

INSTANTIATE_TEST_SUITE_P(ExactViaChains, KnownAnswers, ::testing::ValuesIn(kKnownAnswers),
                         [](const ::testing::TestParamInfo<KnownAnswer> &info) {
                             return caseName(info.param.name);
                         });

// The plain search misses the divided road's legal route (the connector's
// one best label comes along the north carriageway); the setting finds it
// and prices every row.
TEST(ExactViaChains, TheDividedRoadNeedsTheSetting)
{
    const TrspCase request = vertexRequest(kDividedRoad, kNoUTurn, 1, 5);
    const TrspOutcome off = runWithSetting(request, false);
    EXPECT_EQ(off.rc, -1);
    EXPECT_EQ(off.message, "Path Not Found");
    TrspOutcome expected;
    expected.rows = {{1, 7, 2}, {7, 6, 1}, {2, 3, 1}, {4, 4, 1}, {5, -1, 0}};
    const TrspOutcome on = runWithSetting(request, true);
    EXPECT_TRUE(sameTrspOutcome(on, expected)) << describeTrspOutcome(on);
    /* The setting is the call's: the next call without it searches as off,
     * and so do the older entry points, which take no call. */
    EXPECT_TRUE(sameTrspOutcome(runWithSetting(request, false), off));
    EXPECT_TRUE(sameTrspOutcome(runTrspCase(request, {&::trsp_node_wrapper, &::trsp_edge_wrapper}), off));
}

// Equal totals: the tie goes as documented, to the route whose last
// traversal comes first in (cost, state) order.  Both routes reach node 3
// at 3; the chain makes the one over edge 1 take a chain state for edge 3,
// which sorts after every plain state, so the route over edge 4 wins.
TEST(ExactViaChains, TiesGoToPlainStatesFirst)
{
    const TrspCase request = vertexRequest({{1, 0, 1, 1, kClosed},
                                            {2, 1, 2, 1, kClosed},
                                            {3, 2, 3, 1, kClosed},
                                            {4, 0, 5, 2, kClosed},
                                            {5, 5, 2, 0, kClosed},
                                            {6, 3, 9, 5, kClosed}},
                                           {makeRestriction(6, 0, {3, 2, 1})}, 0, 9);
    TrspOutcome expected;
    expected.rows = {{0, 4, 2}, {5, 5, 0}, {2, 3, 1}, {3, 6, 5}, {9, -1, 0}};
    const TrspOutcome on = runWithSetting(request, true);
    EXPECT_TRUE(sameTrspOutcome(on, expected)) << describeTrspOutcome(on);
}

TEST(ExactViaChains, TotalIsTheExactOptimumWithChains)
{
    uint64_t found = 0, missedByPlainSearch = 0;
    expectForChainSeeds([&](uint64_t seed) {
        const TrspCase request = makeRouteCase(seed, RuleReach::Chains);
        const TrspOutcome outcome = runWithSetting(request, true);
        const std::string wrong = judgeExact(request, outcome);
        if (wrong.empty() && outcome.rc == 0)
        {
            // How often the setting matters: the plain search's total is
            // above the optimum, or it finds nothing.
            ++found;
            const TrspOutcome off = runWithSetting(request, false);
            missedByPlainSearch += off.rc != 0 || !nearlyEqual(totalCost(off.rows), totalCost(outcome.rows));
        }
        return failure(wrong, request, "engine: " + describeTrspOutcome(outcome));
    });
    std::cout << "[ chains   ] " << envOr("CHAINS_CASES", 10000) << " requests: " << found << " routes, "
              << missedByPlainSearch << " of them missed or priced higher by the plain search\n";
    EXPECT_GT(missedByPlainSearch, found / 50) << "the requests no longer exercise the chains";
}

// The engine's own numbering never shows through the chain states either:
// every request, and the same as a shuffled table, gives the same rows with
// the graph renumbered as without.
TEST(ExactViaChains, RenumberedGraphsGiveTheSameRows)
{
    expectForChainSeeds([&](uint64_t seed) {
        for (bool shuffled : {false, true})
        {
            const TrspCase plain = makeRouteCase(seed, RuleReach::Chains);
            const TrspCase request = shuffled ? shuffledTrspCase(plain, seed) : plain;
            const TrspOutcome asItComes = runWithSetting(request, true);
            AlwaysRenumber always;
            const TrspOutcome renumbered = runWithSetting(request, true);
            if (!sameTrspOutcome(asItComes, renumbered))
                return failure(shuffled ? "shuffled table: renumbered rows differ" : "renumbered rows differ",
                               request,
                               "as it comes: " + describeTrspOutcome(asItComes) +
                                   "\nrenumbered:  " + describeTrspOutcome(renumbered));
        }
        return std::string();
    });
}

// Without a rule of two or more via edges the setting changes nothing.
TEST(ExactViaChains, WithoutChainsOnGivesTheRowsOfOff)
{
    uint64_t n = 0;
    expectForChainSeeds([&](uint64_t seed) {
        TrspCase request = n++ % 2 ? makeRouteCase(seed, RuleReach::OneEdge) : makeRandomTrspCase(seed);
        std::vector<restriction> shortSighted;
        for (const restriction &r : request.restrictions)
            if (r.via[0] < 0 || r.via[1] < 0)
                shortSighted.push_back(r);
        request.restrictions = shortSighted;
        const TrspOutcome off = runWithSetting(request, false);
        const TrspOutcome on = runWithSetting(request, true);
        return failure(sameTrspOutcome(on, off) ? "" : "on and off differ", request,
                       "off: " + describeTrspOutcome(off) + "\non:  " + describeTrspOutcome(on));
    });
}

// With negative rule costs the search corrects labels: no optimum is
// promised, but what it returns is a walk priced step by step (and where
// no rule cost is negative, the optimum).
TEST(ExactViaChains, WithNegativeCostsEveryPathIsAPricedWalk)
{
    expectForChainSeeds([&](uint64_t seed) {
        const TrspCase request = makeRouteCase(seed, RuleReach::FiveEdges);
        const TrspOutcome outcome = runWithSetting(request, true);
        const RouteModel model = exactPricing(request);
        std::string wrong = outcome.untouchedKept ? judgeWalk(model, outcome, RowPricing::EveryRow)
                                                  : "an out-parameter that must be left alone was written";
        if (wrong.empty() && !model.hasNegativeRule())
            wrong = judgeAgainstOptimum(model, exactChainOptimum(model), outcome);
        return failure(wrong, request, "engine: " + describeTrspOutcome(outcome));
    });
}

// The two exact oracles agree where both are exact: rules that look back
// at most one edge, none negative.
TEST(ExactViaChains, TheOracleAgreesWithTheOneEdgeOracle)
{
    expectForChainSeeds([&](uint64_t seed) {
        const TrspCase request = makeRouteCase(seed, RuleReach::OneEdge);
        const ExactAnswer plain = exactOptimum(RouteModel(request));
        const ExactAnswer chains = exactChainOptimum(exactPricing(request));
        const bool same = plain.kind == chains.kind &&
            (plain.kind != ExactAnswer::Kind::Found || nearlyEqual(plain.cost, chains.cost));
        return failure(same ? "" : "the oracles differ", request, "");
    });
}
}  // namespace
