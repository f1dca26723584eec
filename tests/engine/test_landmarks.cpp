// Landmarks and the route search they guide (A*).
//
// The landmark costs and bounds against costs computed here by
// Floyd-Warshall over the walk the network allows without turn rules: a
// stored cost is that cost rounded down to a float, a bound never exceeds
// it, and an infinite bound only where no walk exists.  The guided route
// against the plain search and against the independent exact searches
// (exact_search.h, chain_exact_search.h) on random networks, for random
// vertex pairs (start = target and unreachable targets among them), under
// each rule reach and u-turn rule: the same status and the same total,
// bit for bit with random double costs.
//
// LANDMARK_SEED sets the first seed, LANDMARK_CASES the number of networks
// per test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chain_exact_search.h"
#include "engine_runner.h"
#include "exact_search.h"
#include "landmark_network.h"
#include "random_trsp_case.h"
#include "route_case_generator.h"
#include "route_judge.h"

namespace
{
constexpr double kInfinity = std::numeric_limits<double>::infinity();

trsp_call settingsOf(bool exact, trsp_u_turns uTurns = TRSP_U_TURNS_NEVER, double uTurnCost = 0.0)
{
    trsp_call call = withExactViaChains(exact);
    call.u_turns = uTurns;
    call.u_turn_cost = uTurnCost;
    return call;
}

TrspOutcome asTrspOutcome(const RoutedPair &outcome)
{
    TrspOutcome out;
    if (outcome.status != TRSP_OK)
    {
        out.rc = -1;
        out.message = trsp_status_message(outcome.status);
        return out;
    }
    out.rows.assign(outcome.rows.begin(), outcome.rows.end());
    return out;
}

std::string reproduce(uint64_t seed)
{
    return "LANDMARK_SEED=" + std::to_string(seed) + " LANDMARK_CASES=1 --gtest_filter=*." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

void expectForLandmarkSeeds(uint64_t cases, const std::function<std::string(uint64_t)> &check)
{
    expectForSeeds(envOr("LANDMARK_SEED", 20270115), envOr("LANDMARK_CASES", cases), check, reproduce);
}

// The vertex ids the edges touch, in order of first appearance.
std::vector<int32_t> touchedVertices(const TrspCase &request)
{
    std::vector<int32_t> vertices;
    std::map<int32_t, bool> seen;
    for (const edge &e : request.edges)
        for (int32_t v : {e.source, e.target})
            if (!seen[v])
            {
                seen[v] = true;
                vertices.push_back(v);
            }
    return vertices;
}

// Least walk costs between the network's vertices without turn rules,
// from the reference model's traversals (the first record of an id, open
// directions only).
struct WalkCosts
{
    WalkCosts(const TrspCase &request, const LandmarkNetwork &network)
    {
        for (int32_t v : touchedVertices(request))
            if (network.hasVertex(v) && index.emplace(v, index.size()).second)
                vertices.push_back(v);
        TrspCase vertexMode = request;
        vertexMode.edgeMode = false;
        const RouteModel model(vertexMode);
        const size_t n = vertices.size();
        cost.assign(n * n, kInfinity);
        for (size_t v = 0; v < n; ++v)
            cost[v * n + v] = 0.0;
        for (const Traversal &t : model.traversals())
        {
            double &c = cost[index.at(t.from) * n + index.at(t.to)];
            c = std::min(c, t.cost);
        }
        for (size_t k = 0; k < n; ++k)
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    cost[i * n + j] = std::min(cost[i * n + j], cost[i * n + k] + cost[k * n + j]);
    }
    double between(int64_t from, int64_t to) const { return cost[index.at(from) * vertices.size() + index.at(to)]; }

    std::map<int64_t, size_t> index;
    std::vector<int64_t> vertices;
    std::vector<double> cost;
};

// Sums of the same costs in another order may differ in their last bits.
double sumSlack(double cost)
{
    return 1e-12 * std::max(1.0, cost);
}

// A stored cost is the least cost rounded down: at most it, and the float
// above it is more (+inf exactly when there is no walk).
std::string storedProperly(float stored, double exact)
{
    if (std::isinf(exact) != std::isinf(stored) ||
        (!std::isinf(exact) &&
         !(stored <= exact + sumSlack(exact) && std::nextafter(stored, INFINITY) > exact - sumSlack(exact))))
        return "stored " + std::to_string(stored) + " for the cost " + std::to_string(exact);
    return {};
}

std::string checkLandmarkCosts(const TrspCase &request, int32_t count)
{
    const LandmarkNetwork network(request, count, settingsOf(false));
    const WalkCosts walks(request, network);
    if (!walks.vertices.empty() && network.landmarkCount() == 0)
        return "no landmark on a network with nodes";
    for (int32_t l = 0; l < network.landmarkCount(); ++l)
    {
        const int32_t landmark = network.landmarkVertex(l);
        for (int64_t vertex : walks.vertices)
        {
            const int32_t v = static_cast<int32_t>(vertex);
            std::string wrong = storedProperly(network.fromLandmark(l, v), walks.between(landmark, v));
            wrong += storedProperly(network.toLandmark(l, v), walks.between(v, landmark));
            if (!wrong.empty())
                return "landmark " + std::to_string(landmark) + ", vertex " + std::to_string(v) + ": " + wrong;
        }
    }
    for (int64_t v : walks.vertices)
        for (int64_t t : walks.vertices)
        {
            const double bound = network.lowerBound(static_cast<int32_t>(v), static_cast<int32_t>(t));
            if (!(bound >= 0.0 && bound <= walks.between(v, t) + sumSlack(walks.between(v, t))))
                return "bound " + std::to_string(bound) + " from " + std::to_string(v) + " to " +
                    std::to_string(t) + " above the least cost " + std::to_string(walks.between(v, t));
        }
    return {};
}

TEST(Landmarks, CostsAreRoundedDownAndBoundsNeverExceedTheLeastCost)
{
    for (int32_t count : {1, 3, 16})
        expectForLandmarkSeeds(300, [&](uint64_t seed) {
            const TrspCase request = makeRandomTrspCase(seed, seed % 4 == 0 ? kMediumTrspCase : kSmallTrspCase);
            const std::string wrong = checkLandmarkCosts(request, count);
            return wrong.empty() ? wrong : wrong + "\n" + describeTrspCase(request);
        });
}

// 1 -> 2 -> 3 one way, 3 - 4 both ways, 5 - 6 apart: a bound proves that
// no route leads back against the one-ways or into the other part.
TEST(Landmarks, BoundsProveUnreachableTargets)
{
    const TrspCase request = vertexRequest(
        {{1, 1, 2, 1.0, -1.0}, {2, 2, 3, 2.0, -1.0}, {3, 3, 4, 4.0, 4.0}, {4, 5, 6, 1.0, 1.0}}, {}, 1, 4);
    LandmarkNetwork network(request, 4, settingsOf(false));
    auto bound = [&](int32_t from, int32_t to) { return network.lowerBound(from, to); };
    EXPECT_EQ(bound(3, 1), kInfinity);
    EXPECT_EQ(bound(4, 2), kInfinity);
    EXPECT_LE(bound(1, 4), 7.0);
    EXPECT_EQ(bound(4, 4), 0.0);
    for (int32_t from : {1, 2, 3, 4})
        for (int32_t to : {1, 2, 3, 4, 5, 6})
        {
            const RoutedPair guided = network.route(from, to, true);
            const RoutedPair plain = network.route(from, to, false);
            EXPECT_EQ(guided.status, plain.status) << from << " -> " << to;
            EXPECT_EQ(guided.total, plain.total) << from << " -> " << to;
        }
    EXPECT_EQ(network.route(3, 1, true).status, TRSP_PATH_NOT_FOUND);
    EXPECT_EQ(network.route(1, 4, true).total, 7.0);
}

struct ApplyCase
{
    const char *name;
    std::vector<restriction> rules;
    bool exact;
    bool applies;
};

// 1 -> 2 -> 3 -> 4, each edge both ways.
TEST(Landmarks, ApplyOnlyWhereTheGuidedTotalIsThePlainOne)
{
    const std::vector<edge> line = {{1, 1, 2, 1.0, 1.0}, {2, 2, 3, 1.0, 1.0}, {3, 3, 4, 1.0, 1.0}};
    const ApplyCase cases[] = {
        {"no rules", {}, false, true},
        {"a forbidden turn", {makeRestriction(2, 1e15, {1})}, false, true},
        {"a penalty", {makeRestriction(2, 5.0, {1})}, false, true},
        {"a negative turn cost", {makeRestriction(2, -0.5, {1})}, false, false},
        {"a negative turn cost with exact via chains", {makeRestriction(3, -0.5, {2, 1})}, true, false},
        {"a two via rule without exact via chains", {makeRestriction(3, 5.0, {2, 1})}, false, false},
        {"a two via rule with exact via chains", {makeRestriction(3, 5.0, {2, 1})}, true, true},
    };
    for (const ApplyCase &c : cases)
    {
        const LandmarkNetwork network(vertexRequest(line, c.rules, 1, 4), 2, settingsOf(c.exact));
        EXPECT_EQ(network.guideApplies(), c.applies) << c.name;
    }
}

struct Mode
{
    const char *name;
    RuleReach reach;
    bool exact;
    trsp_u_turns uTurns;
    double uTurnCost;
};

const Mode kModes[] = {
    {"one-edge rules", RuleReach::OneEdge, false, TRSP_U_TURNS_NEVER, 0.0},
    {"one-edge rules, u-turns at dead ends", RuleReach::OneEdge, false, TRSP_U_TURNS_DEAD_ENDS, 2.5},
    {"one-edge rules, u-turns everywhere", RuleReach::OneEdge, false, TRSP_U_TURNS_EVERYWHERE, 0.0},
    {"exact via chains", RuleReach::Chains, true, TRSP_U_TURNS_NEVER, 0.0},
    {"exact via chains, u-turns everywhere", RuleReach::Chains, true, TRSP_U_TURNS_EVERYWHERE, 2.5},
    {"exact via chains, u-turns at dead ends", RuleReach::Chains, true, TRSP_U_TURNS_DEAD_ENDS, 0.0},
};

RouteModel referenceModel(const TrspCase &request, const Mode &mode)
{
    RouteModel model = mode.exact ? RouteModel(request, RouteModel::StartPiece::CountsAsItsEdge)
                                  : RouteModel(request);
    const RouteModel::UTurns uTurns = mode.uTurns == TRSP_U_TURNS_NEVER ? RouteModel::UTurns::Never
        : mode.uTurns == TRSP_U_TURNS_DEAD_ENDS                        ? RouteModel::UTurns::DeadEnds
                                                                       : RouteModel::UTurns::Everywhere;
    model.allowUTurns(uTurns, mode.uTurnCost);
    return model;
}

// The guided route from start to end against the plain one and, when
// `withReference`, against the exact search.
std::string compareRoutes(LandmarkNetwork &network, const TrspCase &base, const Mode &mode, int32_t start,
                          int32_t end, bool withReference)
{
    const RoutedPair guided = network.route(start, end, true);
    const RoutedPair plain = network.route(start, end, false);
    const std::string pair = "from " + std::to_string(start) + " to " + std::to_string(end) + ": ";
    if (guided.status != plain.status)
        return pair + "status " + trsp_status_message(guided.status) + ", the plain search's " +
            trsp_status_message(plain.status);
    if (guided.total != plain.total)
        return pair + "total " + std::to_string(guided.total) + ", the plain search's " +
            std::to_string(plain.total);
    if (!withReference)
        return {};
    TrspCase request = base;
    request.edgeMode = false;
    request.start = start;
    request.end = end;
    const RouteModel model = referenceModel(request, mode);
    const ExactAnswer optimum = mode.exact ? exactChainOptimum(model) : exactOptimum(model);
    const std::string wrong = judgeAgainstOptimum(model, optimum, asTrspOutcome(guided));
    return wrong.empty() ? wrong : pair + wrong;
}

// Random pairs of the network's vertices (and an id it lacks), the first
// from a vertex to itself.
std::string comparePairs(const TrspCase &request, const Mode &mode, uint64_t seed, int pairs, bool withReference)
{
    LandmarkNetwork network(request, 1 + static_cast<int32_t>(seed % 8),
                            settingsOf(mode.exact, mode.uTurns, mode.uTurnCost));
    std::vector<int32_t> vertices = touchedVertices(request);
    vertices.push_back(123456789);
    std::mt19937_64 draw(seed);
    std::uniform_int_distribution<size_t> pick(0, vertices.size() - 1);
    for (int k = 0; k < pairs; ++k)
    {
        const int32_t start = vertices[pick(draw)];
        const int32_t end = k == 0 ? start : vertices[pick(draw)];
        const std::string wrong = compareRoutes(network, request, mode, start, end, withReference);
        if (!wrong.empty())
            return std::string(mode.name) + ", " + wrong + "\n" + describeTrspCase(request);
    }
    return {};
}

TEST(LandmarkRoutes, SameTotalsAsThePlainSearchAndTheOptimum)
{
    for (const Mode &mode : kModes)
        expectForLandmarkSeeds(400, [&](uint64_t seed) {
            return comparePairs(makeRouteCase(seed, mode.reach), mode, seed, 6, true);
        });
}

// Networks of more states and runs than one block of the guided search's
// arrays (lazy_array.h) hold, so that each search of a pair finds blocks
// the search before it wrote.
constexpr TrspCaseSize kSeveralBlocks{600, 1200, 1100, 2400, 60};

TEST(LandmarkRoutes, SameTotalsAsThePlainSearchOnNetworksOfSeveralBlocks)
{
    for (const Mode &mode : {kModes[0], kModes[3]})
        expectForLandmarkSeeds(8, [&](uint64_t seed) {
            return comparePairs(makeRandomTrspCase(seed, kSeveralBlocks), mode, seed, 40, false);
        });
}

// Every open cost and turn penalty a random double: no two routes tie, so
// the totals must agree to the last bit.
TrspCase withRandomDoubleCosts(TrspCase request, uint64_t seed)
{
    std::mt19937_64 draw(seed);
    std::uniform_real_distribution<double> cost(0.5, 100.0);
    for (edge &e : request.edges)
    {
        if (e.cost >= 0)
            e.cost = cost(draw);
        if (e.reverse_cost >= 0)
            e.reverse_cost = cost(draw);
    }
    for (restriction &r : request.restrictions)
        if (r.to_cost > 0 && r.to_cost < 1e15)
            r.to_cost = cost(draw);
    return request;
}

TEST(LandmarkRoutes, SameTotalsToTheLastBitWithRandomDoubleCosts)
{
    for (const Mode &mode : kModes)
        expectForLandmarkSeeds(150, [&](uint64_t seed) {
            return comparePairs(withRandomDoubleCosts(makeRouteCase(seed, mode.reach), seed), mode, seed, 20, false);
        });
}
}  // namespace
