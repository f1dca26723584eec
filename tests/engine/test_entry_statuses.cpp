// The status each entry point returns for each way a request ends, the
// same for the single and batch forms, and the older entry points' text
// for it; and what a call reports back (peak_memory) without carrying
// anything over to the next one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace
{
const double kClosed = -1.0;

/* 1 -> 2 -> 3 one way, and an island 8 - 9. */
const std::vector<edge> kLine = {{1, 1, 2, 1.0, kClosed}, {2, 2, 3, 1.0, kClosed}, {5, 8, 9, 1.0, 1.0}};
/* The bonus on entering 3 after 2 after 1 leaves 2 and 3 each other's
 * predecessors (as in the predecessor-cycle test of the failures). */
const std::vector<edge> kPair = {{1, 0, 1, 1.0, kClosed},
                                 {2, 1, 2, 1.0, kClosed},
                                 {3, 2, 1, 1.0, kClosed},
                                 {4, 1, 3, 100.0, kClosed}};

struct StatusCase
{
    const char *name;
    std::vector<edge> edges;
    std::vector<restriction> rules;
    bool edgeMode;
    trsp_request request;
    trsp_status expected;
    /* Whether a batch of this one request fails too (a missing route is an
     * answer there, not a failure). */
    bool batchFails;
};

const StatusCase kCases[] = {
    {"vertex route", kLine, {}, false, {1, 3, 0, 0}, TRSP_OK, false},
    {"vertex: unknown start", kLine, {}, false, {7, 3, 0, 0}, TRSP_SOURCE_NOT_FOUND, true},
    {"vertex: unknown end", kLine, {}, false, {1, 7, 0, 0}, TRSP_DESTINATION_NOT_FOUND, true},
    {"vertex: against one-way", kLine, {}, false, {3, 1, 0, 0}, TRSP_PATH_NOT_FOUND, false},
    {"vertex: island", kLine, {}, false, {1, 9, 0, 0}, TRSP_PATH_NOT_FOUND, false},
    {"vertex: predecessor cycle",
     kPair,
     {makeRestriction(3, -10.0, {2, 1})},
     false,
     {0, 3, 0, 0},
     TRSP_NEGATIVE_CYCLE,
     true},
    {"edge route", kLine, {}, true, {1, 2, 0.5, 0.5}, TRSP_OK, false},
    {"edge: unknown start edge", kLine, {}, true, {4, 2, 0.5, 0.5}, TRSP_SOURCE_NOT_FOUND, true},
    {"edge: unknown end edge", kLine, {}, true, {1, 4, 0.5, 0.5}, TRSP_DESTINATION_NOT_FOUND, true},
    {"edge: against one-way", kLine, {}, true, {2, 1, 0.5, 0.5}, TRSP_PATH_NOT_FOUND, false},
    {"edge: island", kLine, {}, true, {1, 5, 0.5, 0.5}, TRSP_PATH_NOT_FOUND, false},
};

class EntryStatuses : public ::testing::TestWithParam<StatusCase>
{
};

trsp_status routeSingle(const StatusCase &c, trsp_call *call, path_element **path, int32_t *count)
{
    const trsp_request &r = c.request;
    const uint32_t edgeCount = static_cast<uint32_t>(c.edges.size());
    const int32_t ruleCount = static_cast<int32_t>(c.rules.size());
    if (c.edgeMode)
        return trsp_route_edges(call, c.edges.data(), edgeCount, c.rules.data(), ruleCount, r.start_id,
                                r.start_pos, r.end_id, r.end_pos, path, count);
    return trsp_route_vertices(call, c.edges.data(), edgeCount, c.rules.data(), ruleCount, r.start_id,
                               r.end_id, path, count);
}
}  // namespace

TEST_P(EntryStatuses, SingleBatchAndOlderFormsAgree)
{
    const StatusCase &c = GetParam();
    path_element *path = nullptr;
    int32_t count = -7;
    trsp_call call{};
    EXPECT_EQ(routeSingle(c, &call, &path, &count), c.expected);
    if (c.expected == TRSP_OK)
        EXPECT_GT(count, 0);
    else
        EXPECT_EQ(count, -7);
    std::free(path);

    /* The older forms: 0, or -1 with the status's own text. */
    const Outcome older = c.edgeMode ? runEdge(c.edges, c.rules, c.request.start_id, c.request.start_pos,
                                               c.request.end_id, c.request.end_pos)
                                     : runVertex(c.edges, c.rules, c.request.start_id, c.request.end_id);
    EXPECT_EQ(older.code, c.expected == TRSP_OK ? 0 : -1);
    EXPECT_EQ(older.message, c.expected == TRSP_OK ? "" : trsp_status_message(c.expected));

    trsp_batch_result result{};
    int32_t failedRequest = -7;
    const trsp_status batch = trsp_route_batch(&call, c.edges.data(), static_cast<uint32_t>(c.edges.size()),
                                               c.rules.data(), static_cast<int32_t>(c.rules.size()),
                                               !c.edgeMode, &c.request, 1, true, 1, &result, &failedRequest);
    if (c.batchFails)
    {
        EXPECT_EQ(batch, c.expected);
        EXPECT_EQ(failedRequest, 0);
        return;
    }
    ASSERT_EQ(batch, TRSP_OK);
    EXPECT_EQ(failedRequest, -1);
    EXPECT_EQ(result.found[0], c.expected == TRSP_OK);
    trsp_batch_free(&result);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryStatuses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StatusCase> &info) {
                             return caseName(info.param.name);
                         });

TEST(EntryStatuses, EveryStatusHasItsOwnText)
{
    const trsp_status all[] = {TRSP_SOURCE_NOT_FOUND, TRSP_DESTINATION_NOT_FOUND,
                               TRSP_PATH_NOT_FOUND,   TRSP_NEGATIVE_CYCLE,
                               TRSP_INTERRUPTED,      TRSP_MEMORY_LIMIT,
                               TRSP_OUT_OF_MEMORY,    TRSP_UNEXPECTED};
    std::vector<std::string> seen;
    for (trsp_status status : all)
    {
        const std::string text = trsp_status_message(status);
        EXPECT_FALSE(text.empty()) << status;
        for (const std::string &other : seen)
            EXPECT_NE(text, other);
        seen.push_back(text);
    }
    EXPECT_STREQ(trsp_status_message(TRSP_OK), "");
}

/* peak_memory is the call's own: every call writes it, a failing one the
 * need that passed its limit, and the limit stays with its call. */
TEST(CallContext, PeakMemoryAndLimitBelongToTheirCall)
{
    trsp_call plain{};
    plain.peak_memory = 1;
    ASSERT_EQ(runVertex(plain, kLine, {}, 1, 3).code, 0);
    const uint64_t need = plain.peak_memory;
    EXPECT_GT(need, 1u);

    trsp_call tight = withMemoryLimit(need / 2);
    EXPECT_EQ(runVertex(tight, kLine, {}, 1, 3), failed(TRSP_MEMORY_LIMIT_MESSAGE));
    EXPECT_GT(tight.peak_memory, need / 2);
    /* The limit did not outlive its call: the next call, and one through
     * the older form, find the route. */
    trsp_call next{};
    EXPECT_EQ(runVertex(next, kLine, {}, 1, 3).code, 0);
    EXPECT_EQ(next.peak_memory, need);
    EXPECT_EQ(runVertex(kLine, {}, 1, 3).code, 0);

    /* A NULL call runs with the defaults. */
    path_element *path = nullptr;
    int32_t count = 0;
    EXPECT_EQ(trsp_route_vertices(nullptr, kLine.data(), 3, nullptr, 0, 1, 3, &path, &count), TRSP_OK);
    EXPECT_EQ(count, 3);
    std::free(path);
}

/* A check that fires ends a batch, and the next batch without one runs. */
TEST(CallContext, InterruptCheckEndsOnlyItsBatch)
{
    std::vector<edge> edges;
    for (int32_t i = 0; i < 20000; ++i)
        edges.push_back({i + 1, i, i + 1, 1.0, 1.0});
    const trsp_request request{0, 20000, 0.0, 0.0};
    trsp_call interrupted = withInterruptCheck([] { return true; });
    for (int32_t threads : {1, 2})
    {
        trsp_batch_result result{};
        int32_t failedRequest = -7;
        EXPECT_EQ(trsp_route_batch(&interrupted, edges.data(), static_cast<uint32_t>(edges.size()), nullptr,
                                   0, true, &request, 1, true, threads, &result, &failedRequest),
                  TRSP_INTERRUPTED);
        EXPECT_EQ(failedRequest, -1);
        trsp_call next{};
        ASSERT_EQ(trsp_route_batch(&next, edges.data(), static_cast<uint32_t>(edges.size()), nullptr, 0, true,
                                   &request, 1, true, threads, &result, &failedRequest),
                  TRSP_OK);
        EXPECT_TRUE(result.found[0]);
        EXPECT_DOUBLE_EQ(result.agg_cost[0], 20000.0);
        trsp_batch_free(&result);
    }
}
