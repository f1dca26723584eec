// Failures that must not escape the entry points: allocation failure at
// every allocation the engine makes, a failed result allocation,
// interrupts, and a predecessor cycle left by negative restriction costs.
//
// This executable replaces the global operator new so a test can make the
// n-th allocation fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "engine_hooks.h"
#include "engine_runner.h"

namespace
{
/* -1: never fail; otherwise the number of allocations still allowed. */
long allocationsBeforeFailure = -1;
bool allocationFailed = false;

void *allocate(size_t size)
{
    if (allocationsBeforeFailure == 0)
    {
        allocationsBeforeFailure = -1;
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    void *block = std::malloc(size ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
}  // namespace

void *operator new(size_t size)
{
    return allocate(size);
}
void *operator new[](size_t size)
{
    return allocate(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (const std::bad_alloc &)
    {
        return nullptr;
    }
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete[](void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, size_t) noexcept
{
    std::free(block);
}
void operator delete[](void *block, size_t) noexcept
{
    std::free(block);
}

namespace
{
const double kClosed = -1.0;

/* Big enough to pass through every allocation site: repeated and sparse
 * ids, a loop, rules with and without via chains. */
std::vector<edge> failureNetwork()
{
    std::vector<edge> edges;
    for (int32_t i = 0; i < 40; ++i)
        edges.push_back({i * 100000, i, i + 1, 1.0 + i % 3, 2.0});
    edges.push_back({5, 3, 3, 1.0, 1.0});
    edges.push_back({100000, 7, 9, 1.0, 1.0});
    return edges;
}

std::vector<restriction> failureRules()
{
    return {makeRestriction(200000, 3.0, {100000}), makeRestriction(300000, 1.0, {200000, 100000}),
            makeRestriction(900000, 0.5)};
}

/* Runs one entry point call with the n-th allocation failing (none when
 * allowed is -1); only the call itself is counted. */
struct Request
{
    bool edgeMode;
    bool exactViaChains = false; /* the rule with two via edges lies on the route */
    std::vector<edge> edges = failureNetwork();
    std::vector<restriction> restrictions = failureRules();

    Outcome run(long allowed) const
    {
        path_element *path = nullptr;
        int32_t count = -7;
        trsp_call call = withExactViaChains(exactViaChains);
        allocationFailed = false;
        allocationsBeforeFailure = allowed;
        const trsp_status status = edgeMode
            ? trsp_route_edges(&call, edges.data(), static_cast<uint32_t>(edges.size()), restrictions.data(),
                               static_cast<int32_t>(restrictions.size()), 100000, 0.25, 3000000, 0.5, &path,
                               &count)
            : trsp_route_vertices(&call, edges.data(), static_cast<uint32_t>(edges.size()),
                                  restrictions.data(), static_cast<int32_t>(restrictions.size()), 0, 40,
                                  &path, &count);
        allocationsBeforeFailure = -1;
        Outcome outcome;
        outcome.code = status == TRSP_OK ? 0 : -1;
        if (status != TRSP_OK)
        {
            outcome.message = trsp_status_message(status);
            /* A failed call writes neither result out-parameter. */
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(count, -7);
            return outcome;
        }
        for (int32_t i = 0; i < count; ++i)
            outcome.rows.push_back(Row{path[i].vertex_id, path[i].edge_id, path[i].cost});
        std::free(path);
        return outcome;
    }
};

/* Runs the call with each of its allocations failing in turn: each run must
 * end with "Out of memory" or the full answer. */
void failEveryAllocationInTurn(const std::function<Outcome(long)> &run)
{
    const Outcome expected = run(-1);
    ASSERT_EQ(expected.code, 0) << expected.message;
    int failures = 0;
    for (long allowed = 0;; ++allowed)
    {
        Outcome outcome = run(allowed);
        if (!allocationFailed)
        {
            EXPECT_EQ(outcome, expected);
            break;
        }
        /* Some library code copes with a refused buffer (stable_sort
         * sorts in place then), so a refusal may still give the answer. */
        if (outcome.code != 0)
            ++failures;
        EXPECT_TRUE(outcome == failed("Out of memory") || outcome == expected)
            << "allocation " << allowed << ": " << outcome;
    }
    EXPECT_GT(failures, 5);
}

struct RefusingAllocator
{
    RefusingAllocator()
    {
        trsp_engine::resultAllocator = [](size_t) -> void * { return nullptr; };
    }
    ~RefusingAllocator() { trsp_engine::resultAllocator = std::malloc; }
};
}  // namespace

TEST(AllocationFailure, VertexSearchFailsCleanlyAtEveryAllocation)
{
    failEveryAllocationInTurn([](long allowed) { return Request{false}.run(allowed); });
}

TEST(AllocationFailure, EdgeSearchFailsCleanlyAtEveryAllocation)
{
    failEveryAllocationInTurn([](long allowed) { return Request{true}.run(allowed); });
}

TEST(AllocationFailure, ExactViaChainSearchesFailCleanlyAtEveryAllocation)
{
    failEveryAllocationInTurn([](long allowed) { return Request{false, true}.run(allowed); });
    failEveryAllocationInTurn([](long allowed) { return Request{true, true}.run(allowed); });
}

TEST(AllocationFailure, FailedResultAllocationIsOutOfMemory)
{
    RefusingAllocator refusing;
    std::vector<edge> edges = {{1, 1, 2, 4.0, 4.0}, {2, 2, 3, 1.0, 1.0}};
    path_element *path = nullptr;
    int32_t count = -7;
    const char *message = nullptr;
    EXPECT_EQ(trsp_node_wrapper(edges.data(), 2, nullptr, 0, 1, 3, true, true, &path, &count, &message), -1);
    EXPECT_STREQ(message, "Out of memory");
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(count, -7);
    /* The one-row answer along a single edge allocates too. */
    EXPECT_EQ(trsp_edge_wrapper(edges.data(), 2, nullptr, 0, 1, 0.25, 1, 0.75, true, true, &path, &count,
                                &message),
              -1);
    EXPECT_STREQ(message, "Out of memory");
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(count, -7);
}

namespace
{
int pollsLeft = 0;
int pollsSeen = 0;
bool countdownCheck()
{
    ++pollsSeen;
    return --pollsLeft < 0;
}

/* A call whose interrupt check reports an interrupt after allowedPolls
 * polls. */
trsp_call countdownCall(int allowedPolls)
{
    pollsLeft = allowedPolls;
    pollsSeen = 0;
    return withInterruptCheck(countdownCheck);
}

/* Parallel edges 1 and 2 between nodes 1 and 2 with a bonus for turning
 * from 2 onto 1: every lap round the pair is cheaper than the last, so the
 * search never ends by itself. */
const std::vector<edge> kEndlessNetwork = {{3, 0, 1, 1.0, kClosed},
                                           {1, 1, 2, 1.0, 1.0},
                                           {2, 1, 2, 1.0, 1.0},
                                           {4, 5, 6, 1.0, 1.0}};
}  // namespace

TEST(Interrupts, EndlessSearchStopsWhenTheCheckSaysSo)
{
    trsp_call call = countdownCall(50);
    EXPECT_EQ(runVertex(call, kEndlessNetwork, {makeRestriction(1, -10.0, {2})}, 0, 6),
              failed("Interrupted"));
    EXPECT_EQ(pollsSeen, 51);
}

TEST(Interrupts, NoCheckMeansNoInterrupt)
{
    std::vector<edge> edges;
    for (int32_t i = 0; i < 20000; ++i)
        edges.push_back({i + 1, i, i + 1, 1.0, 1.0});
    /* A check that fires at its first poll ends its own request only. */
    trsp_call interrupted = countdownCall(0);
    EXPECT_EQ(runVertex(interrupted, edges, {}, 0, 20000), failed("Interrupted"));
    trsp_call call{};
    EXPECT_EQ(runVertex(call, edges, {}, 0, 20000).code, 0);
    EXPECT_EQ(runVertex(edges, {}, 0, 20000).code, 0);
}

TEST(Interrupts, LongSearchPollsAndCanBeStopped)
{
    std::vector<edge> edges;
    for (int32_t i = 0; i < 200000; ++i)
        edges.push_back({i + 1, i, i + 1, 1.0, 1.0});
    {
        trsp_call call = countdownCall(1000000);
        EXPECT_EQ(runVertex(call, edges, {}, 0, 200000).code, 0);
        EXPECT_GT(pollsSeen, 40);
    }
    trsp_call call = countdownCall(3);
    EXPECT_EQ(runVertex(call, edges, {}, 0, 200000), failed("Interrupted"));
}

/* Edge 1 (0->1), 2 (1->2) and 3 (2->1) form a one-way pair between nodes 1
 * and 2; the bonus on entering 3 after 2 (itself entered after 1) makes 3
 * cheaper, then 2 is improved through 3, which ends the bonus.  Now 2 and 3
 * are each other's predecessors, and the end is reached behind them. */
TEST(PredecessorCycle, EndsTheCallInsteadOfLoopingForever)
{
    std::vector<edge> edges = {{1, 0, 1, 1.0, kClosed},
                               {2, 1, 2, 1.0, kClosed},
                               {3, 2, 1, 1.0, kClosed},
                               {4, 1, 3, 100.0, kClosed}};
    EXPECT_EQ(runVertex(edges, {makeRestriction(3, -10.0, {2, 1})}, 0, 3),
              failed("Path contains a negative cost cycle"));
    /* Without the bonus the same request is an ordinary route. */
    EXPECT_EQ(runVertex(edges, {}, 0, 3), found({{0, 1, 1.0}, {1, 4, 100.0}, {3, -1, 0.0}}));
}

namespace
{
/* A batch over the failure network: four requests, answered on `threads`
 * threads, its rows concatenated. */
Outcome runFailureBatch(bool edgeMode, long allowed, int32_t threads, bool exactViaChains = false)
{
    const std::vector<edge> edges = failureNetwork();
    const std::vector<restriction> rules = failureRules();
    const std::vector<trsp_request> requests = edgeMode
        ? std::vector<trsp_request>{{100000, 3000000, 0.25, 0.5},
                                    {0, 3000000, 0.0, 1.0},
                                    {100000, 200000, 0.5, 0.5},
                                    {500000, 0, 0.5, 0.75}}
        : std::vector<trsp_request>{{0, 40, 0, 0}, {0, 9, 0, 0}, {3, 40, 0, 0}, {40, 0, 0, 0}};
    trsp_batch_result result{};
    int32_t failedRequest = -7;
    const char *message = nullptr;
    trsp_call call = withExactViaChains(exactViaChains);
    allocationFailed = false;
    allocationsBeforeFailure = allowed;
    const int32_t code = runBatchCall(&call, edges.data(), static_cast<uint32_t>(edges.size()), rules.data(),
                                      static_cast<int32_t>(rules.size()), !edgeMode, requests.data(),
                                      static_cast<int32_t>(requests.size()), true, threads, &result,
                                      &failedRequest, &message);
    allocationsBeforeFailure = -1;
    Outcome outcome;
    outcome.code = code;
    if (code != 0)
    {
        outcome.message = message;
        EXPECT_EQ(result.rows, nullptr);
        EXPECT_EQ(failedRequest, -1);
        return outcome;
    }
    for (int64_t i = 0; i < result.row_count; ++i)
        outcome.rows.push_back(Row{result.rows[i].vertex_id, result.rows[i].edge_id, result.rows[i].cost});
    trsp_batch_free(&result);
    return outcome;
}

}  // namespace

TEST(AllocationFailure, BatchesFailCleanlyAtEveryAllocation)
{
    for (bool exact : {false, true})
        for (bool edgeMode : {false, true})
        {
            EXPECT_EQ(runFailureBatch(edgeMode, -1, 3, exact), runFailureBatch(edgeMode, -1, 1, exact));
            failEveryAllocationInTurn(
                [edgeMode, exact](long allowed) { return runFailureBatch(edgeMode, allowed, 1, exact); });
        }
}

/* The edge form's workers allocate result arrays of their own: a refusal
 * there ends the whole call, after every worker has stopped. */
TEST(AllocationFailure, FailureInAWorkerEndsTheBatch)
{
    RefusingAllocator refusing;
    EXPECT_EQ(runFailureBatch(true, -1, 4), failed("Out of memory"));
}

TEST(Interrupts, ThreadedBatchStopsWhenTheBackendsCheckSaysSo)
{
    /* Three endless searches from different sources on three threads: only
     * the calling thread polls the check, and the call comes back. */
    trsp_call call = countdownCall(50);
    const std::vector<restriction> rules = {makeRestriction(1, -10.0, {2})};
    const std::vector<trsp_request> requests = {{0, 6, 0, 0}, {1, 6, 0, 0}, {2, 6, 0, 0}};
    trsp_batch_result result{};
    int32_t failedRequest = -7;
    const char *message = nullptr;
    EXPECT_EQ(runBatchCall(&call, kEndlessNetwork.data(), static_cast<uint32_t>(kEndlessNetwork.size()),
                           rules.data(), 1, true, requests.data(), 3, true, 3, &result, &failedRequest,
                           &message),
              -1);
    EXPECT_STREQ(message, "Interrupted");
    EXPECT_EQ(failedRequest, -1);
    EXPECT_EQ(pollsSeen, 51);
}
