// Turning back onto the edge just travelled (velmora_trsp.u_turns).
//
// Hand-worked networks first, then random requests against the
// independent exact searches (exact_search.h, chain_exact_search.h) given
// the same u-turn rule: the engine's total must be the optimum, "Path Not
// Found" exactly when no route exists, and every row its step's price, the
// u-turn's extra cost included.  Under "never" nothing changes; the other
// suites cover that.
//
// UTURN_SEED sets the first seed, UTURN_CASES the number of requests per
// test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain_exact_search.h"
#include "engine_runner.h"
#include "exact_search.h"
#include "random_trsp_case.h"
#include "route_case_generator.h"
#include "route_judge.h"

namespace
{
trsp_call withUTurns(trsp_u_turns mode, double cost, bool exact = false)
{
    trsp_call call = withExactViaChains(exact);
    call.u_turns = mode;
    call.u_turn_cost = cost;
    return call;
}

constexpr double kForbidden = 1e15;

// From vertex 1 the only way on is edge 1 (one-way) to node 2, where
// turning onto edge 5 is forbidden.  Edge 2 leads on to node 3, which has
// a cul-de-sac (edge 7 to node 6).  The target is node 5, behind edge 5:
// a route must come back to node 2 along edge 2, turning round at node 3
// (allowed everywhere) or at the end of the cul-de-sac (a dead end).
const std::vector<edge> kCulDeSac = {
    {1, 1, 2, 1.0, -1.0},
    {2, 2, 3, 1.0, 1.0},
    {5, 2, 5, 1.0, 1.0},
    {7, 3, 6, 1.0, 1.0},
};
const std::vector<restriction> kNoLeftAtTwo = {makeRestriction(5, kForbidden, {1})};

struct UTurnCase
{
    const char *description;
    trsp_u_turns mode;
    double cost;
    std::vector<restriction> extra;
    Outcome expected;
};

class UTurnTable : public ::testing::TestWithParam<UTurnCase>
{
};

TEST_P(UTurnTable, CulDeSac)
{
    const UTurnCase &c = GetParam();
    std::vector<restriction> restrictions = kNoLeftAtTwo;
    restrictions.insert(restrictions.end(), c.extra.begin(), c.extra.end());
    for (bool exact : {false, true})
    {
        trsp_call call = withUTurns(c.mode, c.cost, exact);
        EXPECT_EQ(runVertex(call, kCulDeSac, restrictions, 1, 5), c.expected) << "exact via chains " << exact;
    }
}

const Outcome kDeadEndRoute = found(
    {{1, 1, 1.0}, {2, 2, 1.0}, {3, 7, 1.0}, {6, 7, 1.0}, {3, 2, 1.0}, {2, 5, 1.0}, {5, -1, 0.0}});

INSTANTIATE_TEST_SUITE_P(
    UTurns, UTurnTable,
    ::testing::Values(
        UTurnCase{"never turns back", TRSP_U_TURNS_NEVER, 0.0, {}, failed("Path Not Found")},
        UTurnCase{"never ignores the cost", TRSP_U_TURNS_NEVER, 7.0, {}, failed("Path Not Found")},
        UTurnCase{"dead ends turn at the end of the cul-de-sac",
                  TRSP_U_TURNS_DEAD_ENDS,
                  0.0,
                  {},
                  kDeadEndRoute},
        UTurnCase{"the u-turn's cost shows on its row",
                  TRSP_U_TURNS_DEAD_ENDS,
                  2.5,
                  {},
                  found({{1, 1, 1.0},
                         {2, 2, 1.0},
                         {3, 7, 1.0},
                         {6, 7, 3.5},
                         {3, 2, 1.0},
                         {2, 5, 1.0},
                         {5, -1, 0.0}})},
        UTurnCase{"everywhere turns at the first chance",
                  TRSP_U_TURNS_EVERYWHERE,
                  0.0,
                  {},
                  found({{1, 1, 1.0}, {2, 2, 1.0}, {3, 2, 1.0}, {2, 5, 1.0}, {5, -1, 0.0}})},
        UTurnCase{"a restriction prices the u-turn like any turn",
                  TRSP_U_TURNS_EVERYWHERE,
                  0.0,
                  {makeRestriction(2, 0.5, {2})},
                  found({{1, 1, 1.0}, {2, 2, 1.0}, {3, 2, 1.5}, {2, 5, 1.0}, {5, -1, 0.0}})},
        UTurnCase{"a forbidden u-turn sends the route to the dead end",
                  TRSP_U_TURNS_EVERYWHERE,
                  0.0,
                  {makeRestriction(2, kForbidden, {2})},
                  kDeadEndRoute},
        UTurnCase{"forbidding the dead end's u-turn leaves no route",
                  TRSP_U_TURNS_DEAD_ENDS,
                  0.0,
                  {makeRestriction(7, kForbidden, {7})},
                  failed("Path Not Found")}),
    [](const ::testing::TestParamInfo<UTurnCase> &info) { return caseName(info.param.description); });

// The dead-end rule counts the open steps on: a one-way that leaves the
// node is a way on, one that arrives there is not, and a one-way cannot be
// travelled back.  Each route starts and ends at node 1.
TEST(UTurns, OneWaysCountOnlyWhenTheyLeave)
{
    const std::vector<edge> arriving = {{1, 1, 2, 1.0, 1.0}, {2, 3, 2, 1.0, -1.0}};
    const std::vector<edge> leaving = {{1, 1, 2, 1.0, 1.0}, {2, 2, 3, 1.0, -1.0}};
    const Outcome backAtOne = found({{1, 1, 1.0}, {2, 1, 1.0}, {1, -1, 0.0}});
    struct
    {
        const std::vector<edge> &edges;
        trsp_u_turns mode;
        Outcome expected;
    } cases[] = {
        {arriving, TRSP_U_TURNS_NEVER, failed("Path Not Found")},
        {arriving, TRSP_U_TURNS_DEAD_ENDS, backAtOne},
        {leaving, TRSP_U_TURNS_DEAD_ENDS, failed("Path Not Found")},
        {leaving, TRSP_U_TURNS_EVERYWHERE, backAtOne},
    };
    for (const auto &c : cases)
    {
        trsp_call call = withUTurns(c.mode, 0.0);
        EXPECT_EQ(runVertex(call, c.edges, {}, 1, 1), c.expected) << "mode " << c.mode;
    }
}

std::string reproduce(uint64_t seed)
{
    return "UTURN_SEED=" + std::to_string(seed) + " UTURN_CASES=1 --gtest_filter=*." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

constexpr int kPollsBeforeInterrupt = 8;

// Random requests under each rule and cost, against the exact search that
// fits them; counts the requests whose optimum needed a u-turn, so that
// the comparison is known to have met some.
void expectOptimalWithUTurns(RuleReach reach, bool exact)
{
    int turned = 0;
    for (trsp_u_turns mode : {TRSP_U_TURNS_DEAD_ENDS, TRSP_U_TURNS_EVERYWHERE})
        for (double cost : {0.0, 2.5})
            expectForSeeds(
                envOr("UTURN_SEED", 20270102), envOr("UTURN_CASES", 2000),
                [&](uint64_t seed) {
                    const TrspCase request = makeRouteCase(seed, reach);
                    RouteModel model = exact ? RouteModel(request, RouteModel::StartPiece::CountsAsItsEdge)
                                             : RouteModel(request);
                    const ExactAnswer never = exact ? exactChainOptimum(model) : exactOptimum(model);
                    model.allowUTurns(mode == TRSP_U_TURNS_DEAD_ENDS ? RouteModel::UTurns::DeadEnds
                                                                     : RouteModel::UTurns::Everywhere,
                                      cost);
                    const ExactAnswer optimum = exact ? exactChainOptimum(model) : exactOptimum(model);
                    turned += optimum.kind != never.kind ||
                        (optimum.kind == ExactAnswer::Kind::Found && !nearlyEqual(optimum.cost, never.cost));
                    const TrspOutcome outcome = runEngineWithPollBudget(request, kPollsBeforeInterrupt,
                                                                        withUTurns(mode, cost, exact));
                    const std::string wrong = judgeAgainstOptimum(model, optimum, outcome);
                    return wrong.empty()
                        ? wrong
                        : wrong + "\nu-turns " + std::to_string(mode) + " at " + std::to_string(cost) + "\n" +
                            describeTrspCase(request) + "engine: " + describeTrspOutcome(outcome);
                },
                reproduce);
    EXPECT_GT(turned, 0) << "no request needed a u-turn";
}

TEST(UTurns, PlainSearchFindsTheOptimum)
{
    expectOptimalWithUTurns(RuleReach::OneEdge, false);
}

TEST(UTurns, ExactViaChainSearchFindsTheOptimum)
{
    expectOptimalWithUTurns(RuleReach::Chains, true);
}
}  // namespace
