// The per-request memory limit: a request fits when the limit is at least
// what it needs and fails cleanly one byte below, an endless search ends
// at the limit, and concurrent charges on one budget stay exact.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine_runner.h"
#include "memory/memory_budget.h"

namespace
{
const double kClosed = -1.0;

/* A 40 x 40 grid, some turns priced, with a sparse edge id range so the
 * sorted id map is built too. */
std::vector<edge> gridEdges()
{
    std::vector<edge> edges;
    const int32_t side = 40;
    int32_t id = 1;
    for (int32_t row = 0; row < side; ++row)
        for (int32_t col = 0; col < side; ++col)
        {
            const int32_t node = row * side + col;
            if (col + 1 < side)
                edges.push_back({id++ * 7919, node, node + 1, 1.0 + (node % 5), 1.5});
            if (row + 1 < side)
                edges.push_back({id++ * 7919, node, node + side, 2.0, (node % 3) ? 2.0 : kClosed});
        }
    return edges;
}

std::vector<restriction> gridRules()
{
    return {makeRestriction(2 * 7919, 5.0, {1 * 7919}), makeRestriction(4 * 7919, -0.5, {3 * 7919}),
            makeRestriction(6 * 7919, 1e15, {5 * 7919, 3 * 7919})};
}

using Request = Outcome (*)(trsp_call &);
Outcome vertexRequest(trsp_call &call)
{
    return runVertex(call, gridEdges(), gridRules(), 0, 40 * 40 - 1);
}
Outcome edgeRequest(trsp_call &call)
{
    return runEdge(call, gridEdges(), gridRules(), 3 * 7919, 0.25, 3000 * 7919, 0.75);
}

void expectFitsExactlyItsNeed(Request request)
{
    trsp_call unlimitedCall{};
    const Outcome unlimited = request(unlimitedCall);
    ASSERT_EQ(unlimited.code, 0) << unlimited;
    const uint64_t need = unlimitedCall.peak_memory;
    ASSERT_GT(need, 100000u);

    trsp_call enough = withMemoryLimit(need);
    EXPECT_EQ(request(enough), unlimited);
    EXPECT_EQ(enough.peak_memory, need);

    trsp_call below = withMemoryLimit(need - 1);
    EXPECT_EQ(request(below), failed(TRSP_MEMORY_LIMIT_MESSAGE));
    EXPECT_GT(below.peak_memory, need - 1);
    EXPECT_LE(below.peak_memory, 2 * need);

    /* The next request with room runs as before. */
    trsp_call next{};
    EXPECT_EQ(request(next), unlimited);
}
}  // namespace

TEST(MemoryLimit, VertexRequestFitsItsNeedAndFailsOneByteBelow)
{
    expectFitsExactlyItsNeed(vertexRequest);
}

TEST(MemoryLimit, EdgeRequestFitsItsNeedAndFailsOneByteBelow)
{
    expectFitsExactlyItsNeed(edgeRequest);
}

/* A batch call is one request: the graph, every search state and every
 * kept row, on all its threads, count against one limit. */
struct BatchRun
{
    int32_t code;
    std::string message;
    std::vector<double> totals;
};

BatchRun batchRequest(trsp_call &call, bool dovertex, int32_t threads)
{
    const std::vector<edge> edges = gridEdges();
    const std::vector<restriction> rules = gridRules();
    std::vector<trsp_request> requests;
    for (int32_t s : {0, 39, 1560})
        for (int32_t t : {1599, 820, 40})
            requests.push_back(dovertex ? trsp_request{s, t, 0.0, 0.0}
                                        : trsp_request{(s + 1) * 7919, (t + 1) * 7919, 0.25, 0.75});
    trsp_batch_result result{};
    int32_t failed = -7;
    const char *message = nullptr;
    BatchRun run{runBatchCall(&call, edges.data(), static_cast<uint32_t>(edges.size()), rules.data(),
                              static_cast<int32_t>(rules.size()), dovertex, requests.data(),
                              static_cast<int32_t>(requests.size()), true, threads, &result, &failed,
                              &message),
                 "",
                 {}};
    if (run.code != 0)
        run.message = message;
    else
        for (size_t i = 0; i < requests.size(); ++i)
            run.totals.push_back(result.found[i] ? result.agg_cost[i] : -1.0);
    trsp_batch_free(&result);
    return run;
}

TEST(MemoryLimit, BatchOnSeveralThreadsFitsAndFailsBelowItsNeed)
{
    for (bool dovertex : {true, false})
    {
        SCOPED_TRACE(dovertex ? "vertex batch" : "edge batch");
        trsp_call singleCall{};
        const BatchRun single = batchRequest(singleCall, dovertex, 1);
        ASSERT_EQ(single.code, 0) << single.message;
        const uint64_t need = singleCall.peak_memory;
        for (int32_t threads : {1, 4})
        {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            /* How much the threads hold at once depends on their timing;
             * eight times one thread's need is room for four threads'
             * states and graphs, and more threads never need less than one
             * thread's graph and state. */
            trsp_call roomy = withMemoryLimit(8 * need);
            const BatchRun enough = batchRequest(roomy, dovertex, threads);
            EXPECT_EQ(enough.code, 0) << enough.message;
            EXPECT_EQ(enough.totals, single.totals);
            trsp_call tight = withMemoryLimit(need - need / 4);
            const BatchRun below = batchRequest(tight, dovertex, threads);
            EXPECT_EQ(below.code, -1);
            EXPECT_EQ(below.message, TRSP_MEMORY_LIMIT_MESSAGE);
            EXPECT_GT(tight.peak_memory, need - need / 4);
        }
    }
}

TEST(MemoryLimit, EveryLimitBelowTheNeedFailsTheSameWay)
{
    trsp_call unlimitedCall{};
    const Outcome unlimited = vertexRequest(unlimitedCall);
    const uint64_t need = unlimitedCall.peak_memory;
    for (uint64_t limit = 1; limit < need; limit = limit * 3 + 1)
    {
        trsp_call call = withMemoryLimit(limit);
        EXPECT_EQ(vertexRequest(call), failed(TRSP_MEMORY_LIMIT_MESSAGE)) << "limit " << limit;
        EXPECT_GT(call.peak_memory, limit);
    }
    trsp_call after{};
    EXPECT_EQ(vertexRequest(after), unlimited);
}

/* Every turn round the triangle 1-2-3 earns 100, so each lap is cheaper
 * than the last and the search never ends; each lap also improves the way
 * onto edge 4 again, whose entry never comes first, so the queue grows
 * until the limit ends the request. */
TEST(MemoryLimit, EndlessNegativeCostSearchEndsAtTheLimit)
{
    const std::vector<edge> triangle = {{1, 1, 2, 1.0, kClosed},
                                        {2, 2, 3, 1.0, kClosed},
                                        {3, 3, 1, 1.0, kClosed},
                                        {4, 1, 9, 1.0, kClosed}};
    const std::vector<restriction> bonuses = {makeRestriction(2, -100.0, {1}),
                                              makeRestriction(3, -100.0, {2}),
                                              makeRestriction(1, -100.0, {3})};
    const uint64_t limit = uint64_t{8} << 20;
    trsp_call call = withMemoryLimit(limit);
    EXPECT_EQ(runVertex(call, triangle, bonuses, 1, 9), failed(TRSP_MEMORY_LIMIT_MESSAGE));
    EXPECT_GT(call.peak_memory, limit);
    /* Without the bonuses the same request is an ordinary route. */
    EXPECT_EQ(runVertex(call, triangle, {}, 1, 9), found({{1, 4, 1.0}, {9, -1, 0.0}}));

    /* The exact via-chain search keeps states of its own; they count too. */
    std::vector<restriction> chained = bonuses;
    chained.push_back(makeRestriction(3, -1.0, {2, 1}));
    call.exact_via_chains = true;
    EXPECT_EQ(runVertex(call, triangle, chained, 1, 9), failed(TRSP_MEMORY_LIMIT_MESSAGE));
    EXPECT_GT(call.peak_memory, limit);
}

/* Worker threads of one request share its budget: charges never take the
 * total past the limit, exactly as many fit as the limit allows, and every
 * refund lands. */
TEST(MemoryBudget, ConcurrentChargesAreExact)
{
    constexpr size_t kChunk = 1000;
    constexpr size_t kFitting = 500;
    trsp_engine::MemoryBudget budget(kChunk * kFitting);
    std::atomic<size_t> granted{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            size_t mine = 0;
            for (int i = 0; i < 200; ++i)
            {
                try
                {
                    budget.charge(kChunk);
                    ++mine;
                }
                catch (const trsp_engine::MemoryLimitReached &)
                {
                }
            }
            granted += mine;
        });
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(granted.load(), kFitting);
    EXPECT_EQ(budget.heldBytes(), kChunk * kFitting);
    EXPECT_EQ(budget.peakBytes(), kChunk * kFitting);
    EXPECT_EQ(budget.neededBytes(), kChunk * (kFitting + 1));

    workers.clear();
    for (int t = 0; t < 5; ++t)
        workers.emplace_back([&] {
            for (size_t i = 0; i < kFitting / 5; ++i)
                budget.refund(kChunk);
        });
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(budget.heldBytes(), 0u);
}

TEST(MemoryBudget, NoLimitRefusesNothing)
{
    trsp_engine::MemoryBudget budget(0);
    budget.charge(size_t{1} << 40);
    budget.charge(size_t{1} << 40);
    EXPECT_EQ(budget.peakBytes(), size_t{2} << 40);
    EXPECT_EQ(budget.neededBytes(), 0u);
}
