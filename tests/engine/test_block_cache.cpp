// Large blocks kept between requests: kept blocks stay within the bound,
// the oldest go first, a request that reuses them answers as one that
// does not, and a reused block still counts against the request's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "memory/block_cache.h"
#include "engine_runner.h"
#include "memory/flat_array.h"

namespace
{
constexpr size_t kMiB = size_t{1} << 20;

struct CacheScope
{
    explicit CacheScope(uint64_t bytes) { trsp_set_memory_cache(bytes); }
    ~CacheScope() { trsp_set_memory_cache(0); }
};

/* A 300 x 300 grid (179,400 edges): its edge, adjacency and state arrays
 * are large blocks.  Rows in random order, so the renumbered layout's
 * arrays are among them; some turns priced. */
std::vector<edge> largeGrid()
{
    const int32_t side = 300;
    std::vector<edge> edges;
    int32_t id = 1;
    for (int32_t row = 0; row < side; ++row)
        for (int32_t col = 0; col < side; ++col)
        {
            const int32_t node = row * side + col;
            if (col + 1 < side)
                edges.push_back({id++, node, node + 1, 1.0 + (node % 7), 1.25});
            if (row + 1 < side)
                edges.push_back({id++, node, node + side, 1.5 + (node % 3), 2.0});
        }
    std::shuffle(edges.begin(), edges.end(), std::mt19937(7));
    return edges;
}

const std::vector<restriction> kRules = {makeRestriction(3, 4.0, {1}), makeRestriction(602, 1e15, {600}),
                                         makeRestriction(1201, -0.5, {1199, 1200})};

Outcome corners()
{
    return runVertex(largeGrid(), kRules, 0, 300 * 300 - 1);
}
Outcome corners(trsp_call &call)
{
    return runVertex(call, largeGrid(), kRules, 0, 300 * 300 - 1);
}
Outcome edgeToEdge()
{
    return runEdge(largeGrid(), kRules, 2, 0.5, 179000, 0.25);
}
}  // namespace

TEST(BlockCache, KeepsWithinItsBoundAndFreesTheOldestFirst)
{
    CacheScope scope(10 * kMiB);
    {
        FlatArray<char> first, second, third;
        first.reset(4 * kMiB);
        second.reset(4 * kMiB + 1); /* kept as whole huge pages: 6 MiB */
        third.reset(2 * kMiB);      /* small: never kept */
        void *firstBlock = first.data();
        first.release();
        EXPECT_EQ(trsp_memory_cache_bytes(), 4 * kMiB);
        second.release();
        /* 4 + 6 MiB fit exactly; a block of the same size is handed back. */
        EXPECT_EQ(trsp_memory_cache_bytes(), 10 * kMiB);
        first.reset(4 * kMiB);
        EXPECT_EQ(first.data(), firstBlock);
        EXPECT_EQ(trsp_memory_cache_bytes(), 6 * kMiB);
        first.release();
        third.release();
        EXPECT_EQ(trsp_memory_cache_bytes(), 10 * kMiB);

        /* 8 MiB more push out the oldest (the 6 MiB block), then the 4. */
        FlatArray<char> large;
        large.reset(8 * kMiB);
        large.release();
        EXPECT_EQ(trsp_memory_cache_bytes(), 8 * kMiB);
        /* Larger than the bound: freed at once, the kept ones stay. */
        large.reset(12 * kMiB);
        large.release();
        EXPECT_EQ(trsp_memory_cache_bytes(), 8 * kMiB);
    }
    trsp_set_memory_cache(4 * kMiB);
    EXPECT_EQ(trsp_memory_cache_bytes(), 0u);
}

TEST(BlockCache, RequestsThatReuseBlocksAnswerAsWithout)
{
    const Outcome vertexAlone = corners();
    const Outcome edgeAlone = edgeToEdge();
    ASSERT_EQ(vertexAlone.code, 0) << vertexAlone;
    ASSERT_EQ(edgeAlone.code, 0) << edgeAlone;
    EXPECT_EQ(trsp_memory_cache_bytes(), 0u);

    for (uint64_t bound : {uint64_t{1} << 40, uint64_t{24} * kMiB})
    {
        SCOPED_TRACE(bound);
        CacheScope scope(bound);
        for (int round = 0; round < 3; ++round)
        {
            EXPECT_EQ(corners(), vertexAlone);
            EXPECT_EQ(edgeToEdge(), edgeAlone);
            EXPECT_GT(trsp_memory_cache_bytes(), 0u);
            EXPECT_LE(trsp_memory_cache_bytes(), bound);
        }
    }
    EXPECT_EQ(trsp_memory_cache_bytes(), 0u);
}

TEST(BlockCache, ReusedBlocksCountAgainstTheRequest)
{
    trsp_call first{};
    const Outcome alone = corners(first);
    ASSERT_EQ(alone.code, 0) << alone;
    const uint64_t need = first.peak_memory;

    CacheScope scope(uint64_t{1} << 40);
    trsp_call reusing{};
    EXPECT_EQ(corners(reusing), alone);
    ASSERT_GT(trsp_memory_cache_bytes(), 0u);
    EXPECT_EQ(reusing.peak_memory, need);
    trsp_call below = withMemoryLimit(need - 1);
    EXPECT_EQ(corners(below), failed(TRSP_MEMORY_LIMIT_MESSAGE));
    trsp_call exact = withMemoryLimit(need);
    EXPECT_EQ(corners(exact), alone);
}

/* The threads of a batch take and give back blocks at the same time. */
TEST(BlockCache, BatchThreadsShareTheCache)
{
    const std::vector<edge> edges = largeGrid();
    std::vector<trsp_request> requests;
    for (int32_t s : {0, 299, 89700})
        for (int32_t t : {89999, 45150, 1})
            requests.push_back(trsp_request{s, t, 0.0, 0.0});
    auto totals = [&](int32_t threads) {
        trsp_batch_result result{};
        int32_t failedAt = -7;
        const char *message = nullptr;
        const int32_t code = runBatchCall(nullptr, edges.data(), static_cast<uint32_t>(edges.size()),
                                          kRules.data(), static_cast<int32_t>(kRules.size()), true,
                                          requests.data(), static_cast<int32_t>(requests.size()), true,
                                          threads, &result, &failedAt, &message);
        std::vector<double> found;
        if (code == 0)
            for (size_t i = 0; i < requests.size(); ++i)
                found.push_back(result.found[i] ? result.agg_cost[i] : -1.0);
        trsp_batch_free(&result);
        return found;
    };
    const std::vector<double> alone = totals(1);
    ASSERT_EQ(alone.size(), requests.size());
    CacheScope scope(uint64_t{1} << 40);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(totals(4), alone);
    EXPECT_GT(trsp_memory_cache_bytes(), 0u);
}
