// The batch entry point against the single one: on random networks (ties,
// loops, duplicate ids, closed edges, restrictions of up to five via edges
// with negative and practically forbidden costs) every request of a batch
// must give exactly the single call's rows, costs to the bit, for one
// thread and for several; a request the single call fails for another
// reason than "Path Not Found" must fail the batch with that message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine_runner.h"
#include "random_trsp_case.h"
#include "route_case_generator.h"

namespace
{

constexpr int kPollsBeforeInterrupt = 40;

struct BatchOutcome
{
    int32_t rc = 0;
    std::string message;
    int32_t failedRequest = -1;
    std::vector<bool> found;
    std::vector<std::vector<path_element>> rows;
    std::vector<double> aggCost;
};

BatchOutcome runBatch(const TrspCase &net, bool dovertex, const std::vector<trsp_request> &requests,
                      bool keepRows, int32_t threads, bool exact = false)
{
    trsp_batch_result result{};
    const char *message = nullptr;
    BatchOutcome o;
    trsp_call call = withExactViaChains(exact);
    o.rc = runBatchCall(&call, net.edges.data(), static_cast<uint32_t>(net.edges.size()),
                        net.restrictions.data(), static_cast<int32_t>(net.restrictions.size()), dovertex,
                        requests.data(), static_cast<int32_t>(requests.size()), keepRows, threads, &result,
                        &o.failedRequest, &message);
    if (o.rc != 0)
    {
        o.message = message;
        return o;
    }
    int64_t begin = 0;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        o.found.push_back(result.found[i]);
        o.rows.emplace_back(result.rows + begin, result.rows + result.row_end[i]);
        o.aggCost.push_back(result.agg_cost[i]);
        begin = result.row_end[i];
    }
    EXPECT_EQ(begin, result.row_count);
    trsp_batch_free(&result);
    return o;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<int32_t> pickIds(uint64_t seed, const std::vector<int32_t> &from, size_t count)
{
    std::vector<int32_t> picked;
    for (size_t k = 0; k < count && !from.empty(); ++k)
    {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        picked.push_back(from[(seed >> 33) % from.size()]);  // repeats allowed
    }
    return picked;
}

double pickPosition(uint64_t seed)
{
    static const double kPositions[] = {0.0, 1.0, 0.5, 0.25, 0.9, 1.0 / 3.0};
    return kPositions[seed % 6];
}

// Builds every combination of some vertices (or points) of the network,
// answers each with the single call and compares the batch's answer for
// `threads` threads, with and without rows, both with exact via chains on
// when `exact`.  False when some single call never ends by itself (then the
// case proves nothing).
bool expectBatchMatchesSingleCalls(uint64_t seed, const TrspCase &net, bool dovertex,
                                   const std::vector<int32_t> &threadCounts, bool exact = false)
{
    std::vector<int32_t> ids;
    for (const edge &e : net.edges)
    {
        if (dovertex)
        {
            ids.push_back(e.source);
            ids.push_back(e.target);
        }
        else
        {
            ids.push_back(e.id);
        }
    }
    const std::vector<int32_t> starts = pickIds(seed, ids, 3);
    const std::vector<int32_t> ends = pickIds(seed ^ 0x5bd1e995, ids, 4);
    std::vector<trsp_request> requests;
    std::vector<TrspOutcome> singles;
    int32_t firstFailure = -1;
    for (size_t s = 0; s < starts.size(); ++s)
        for (size_t t = 0; t < ends.size(); ++t)
        {
            trsp_request r{starts[s], ends[t], pickPosition(seed + s), pickPosition(seed + 7 * t + 1)};
            TrspCase single = net;
            single.edgeMode = !dovertex;
            single.start = r.start_id;
            single.end = r.end_id;
            single.startPos = r.start_pos;
            single.endPos = r.end_pos;
            TrspOutcome outcome = runEngineWithPollBudget(single, kPollsBeforeInterrupt,
                                                          withExactViaChains(exact));
            if (outcome.rc != 0 && outcome.message == "Interrupted")
                return false;
            if (outcome.rc != 0 && outcome.message != "Path Not Found" && firstFailure < 0)
                firstFailure = static_cast<int32_t>(requests.size());
            requests.push_back(r);
            singles.push_back(outcome);
        }

    for (int32_t threads : threadCounts)
        for (bool keepRows : {true, false})
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + (dovertex ? " vertex" : " edge") + ", " +
                         std::to_string(threads) + " threads, rows " + (keepRows ? "kept" : "dropped") +
                         "\n" + describeTrspCase(net));
            const BatchOutcome batch = runBatch(net, dovertex, requests, keepRows, threads, exact);
            if (firstFailure >= 0)
            {
                EXPECT_EQ(batch.rc, -1);
                EXPECT_EQ(batch.failedRequest, firstFailure);
                EXPECT_EQ(batch.message, singles[static_cast<size_t>(firstFailure)].message);
                continue;
            }
            EXPECT_EQ(batch.rc, 0) << batch.message;
            if (batch.rc != 0)
                continue;
            for (size_t i = 0; i < requests.size(); ++i)
            {
                const TrspOutcome &single = singles[i];
                SCOPED_TRACE("request " + std::to_string(i) + ": single call " + describeTrspOutcome(single));
                EXPECT_EQ(batch.found[i], single.rc == 0);
                if (single.rc != 0 || !batch.found[i])
                    continue;
                double total = 0.0;
                for (const path_element &row : single.rows)
                    total += row.cost;
                EXPECT_TRUE(sameBits(batch.aggCost[i], total)) << batch.aggCost[i] << " vs " << total;
                if (!keepRows)
                {
                    EXPECT_TRUE(batch.rows[i].empty());
                    continue;
                }
                EXPECT_EQ(batch.rows[i].size(), single.rows.size());
                for (size_t k = 0; k < std::min(single.rows.size(), batch.rows[i].size()); ++k)
                {
                    EXPECT_EQ(batch.rows[i][k].vertex_id, single.rows[k].vertex_id);
                    EXPECT_EQ(batch.rows[i][k].edge_id, single.rows[k].edge_id);
                    EXPECT_TRUE(sameBits(batch.rows[i][k].cost, single.rows[k].cost)) << "row " << k;
                }
            }
        }
    return true;
}

void expectBatchesMatch(uint64_t baseSeed, uint64_t cases, const TrspCaseSize &size, bool dovertex)
{
    uint64_t compared = 0;
    for (uint64_t i = 0; i < cases && !::testing::Test::HasFailure(); ++i)
    {
        const uint64_t seed = baseSeed + i;
        compared += expectBatchMatchesSingleCalls(seed, makeRandomTrspCase(seed, size), dovertex, {1, 3});
    }
    EXPECT_GT(compared, cases / 2);
}

}  // namespace

// With velmora_trsp.exact_via_chains on, on networks whose chains of 2 to
// 5 via edges change the routes, batches still answer as the single calls.
TEST(BatchSearch, ExactViaChainBatchesGiveTheSingleCallsRows)
{
    const uint64_t cases = envOr("BATCH_CASES", 1500);
    for (bool dovertex : {true, false})
    {
        uint64_t compared = 0;
        for (uint64_t i = 0; i < cases && !::testing::Test::HasFailure(); ++i)
        {
            const uint64_t seed = envOr("BATCH_SEED", 1) + 4000000 + i;
            compared += expectBatchMatchesSingleCalls(seed, makeRouteCase(seed, RuleReach::Chains), dovertex,
                                                      {1, 3}, true);
        }
        EXPECT_GT(compared, cases / 2);
    }
}

TEST(BatchSearch, VertexBatchesGiveTheSingleCallsRowsSmall)
{
    expectBatchesMatch(envOr("BATCH_SEED", 1), envOr("BATCH_CASES", 1500), kSmallTrspCase, true);
}

TEST(BatchSearch, VertexBatchesGiveTheSingleCallsRowsMedium)
{
    expectBatchesMatch(envOr("BATCH_SEED", 1) + 1000000, envOr("BATCH_CASES", 1500) / 5, kMediumTrspCase,
                       true);
}

TEST(BatchSearch, EdgeBatchesGiveTheSingleCallsRowsSmall)
{
    expectBatchesMatch(envOr("BATCH_SEED", 1) + 2000000, envOr("BATCH_CASES", 1500), kSmallTrspCase, false);
}

TEST(BatchSearch, EdgeBatchesGiveTheSingleCallsRowsMedium)
{
    expectBatchesMatch(envOr("BATCH_SEED", 1) + 3000000, envOr("BATCH_CASES", 1500) / 5, kMediumTrspCase,
                       false);
}

// The same with every graph renumbered for locality: batches read the
// graph through the same maps as single calls.
TEST(BatchSearch, RenumberedGraphsGiveTheSingleCallsRows)
{
    AlwaysRenumber always;
    expectBatchesMatch(envOr("BATCH_SEED", 1) + 4000000, envOr("BATCH_CASES", 1500) / 5, kMediumTrspCase,
                       true);
    expectBatchesMatch(envOr("BATCH_SEED", 1) + 5000000, envOr("BATCH_CASES", 1500) / 5, kMediumTrspCase,
                       false);
}

// A target reached early must keep the rows it had then, although the
// search goes on for a later target and a negative restriction cost then
// gives the last state of the early target's path another predecessor.
TEST(BatchSearch, EarlyTargetKeepsItsRowsWhenLaterRelaxationsChangeRecords)
{
    // Target 3 is first reached by e1, e2 (cost 2); the detour e3, e4 is
    // dearer but earns 10 when e2 follows e4, so e2's record moves to it
    // before target 5, behind the long e5, is reached.
    TrspCase net;
    net.edges = {{1, 1, 2, 1.0, -1.0},
                 {2, 2, 3, 1.0, -1.0},
                 {3, 1, 4, 3.0, -1.0},
                 {4, 4, 2, 1.0, -1.0},
                 {5, 3, 5, 100.0, -1.0}};
    net.restrictions = {restriction{2, -10.0, {4, -1, -1, -1, -1}}};
    EXPECT_TRUE(expectBatchMatchesSingleCalls(7, net, true, {1, 2}));
    const BatchOutcome batch = runBatch(net, true, {{1, 3, 0, 0}, {1, 5, 0, 0}}, true, 1);
    ASSERT_EQ(batch.rc, 0);
    auto edgesOf = [](const std::vector<path_element> &rows) {
        std::vector<int32_t> ids;
        for (const path_element &row : rows)
            ids.push_back(row.edge_id);
        return ids;
    };
    EXPECT_EQ(edgesOf(batch.rows[0]), (std::vector<int32_t>{1, 2, -1}));
    EXPECT_EQ(edgesOf(batch.rows[1]), (std::vector<int32_t>{3, 4, 2, 5, -1}));
    EXPECT_EQ(batch.aggCost[0], 2.0);
    EXPECT_EQ(batch.aggCost[1], 95.0);
}

TEST(BatchSearch, NoRequestsGiveNoRows)
{
    TrspCase net;
    net.edges = {{1, 1, 2, 1.0, 1.0}};
    const BatchOutcome batch = runBatch(net, true, {}, true, 4);
    EXPECT_EQ(batch.rc, 0);
    EXPECT_TRUE(batch.found.empty());
}
