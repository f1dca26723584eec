/*
 * batch_search.cpp
 *
 * The batch entry point, and the batch on a built network that it and the
 * prepared network's entry point run.  The network is shared, read only,
 * by every thread.  Requests are grouped by their start (a vertex,
 * or an edge and a position): one search per distinct start serves all of
 * its targets.  Each thread has its own search state and, for points, its
 * own overlay of the group's points.  Answers go into per-request slots
 * and are merged in request order, so they do not depend on the number of
 * threads.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "batch/batch_search.h"
#include "batch/worker_pool.h"
#include "engine_hooks.h"
#include "graph/GraphDefinition.h"
#include "search/route_search.h"

namespace
{
/* The requests of one start, in request order. */
struct StartGroup
{
    EdgePoint start; /* a vertex: its id, position unused */
    std::vector<EdgePoint> targets;
    std::vector<int32_t> requestIndices;
};

/* Starts are told apart by id and, for points, by the position's bits. */
std::vector<StartGroup> groupByStart(const trsp_request *requests, int32_t count, bool points)
{
    std::vector<StartGroup> groups;
    std::map<std::pair<int32_t, uint64_t>, size_t> groupOf;
    for (int32_t i = 0; i < count; ++i)
    {
        const trsp_request &request = requests[i];
        uint64_t positionBits = 0;
        if (points)
            std::memcpy(&positionBits, &request.start_pos, sizeof positionBits);
        auto placed = groupOf.emplace(std::make_pair(request.start_id, positionBits), groups.size());
        if (placed.second)
            groups.push_back(StartGroup{EdgePoint{request.start_id, request.start_pos}, {}, {}});
        StartGroup &group = groups[placed.first->second];
        group.targets.push_back(EdgePoint{request.end_id, request.end_pos});
        group.requestIndices.push_back(i);
    }
    return groups;
}

/* What one thread keeps from one group to the next. */
struct Worker
{
    SearchState search;
    PointOverlay overlay;
    std::vector<RouteOutcome> found;
};

void answerRequests(const Graph &graph, const RuleTable &rules, bool points, const trsp_request *requests,
                    int32_t requestCount, bool keepRows, unsigned threads, std::vector<RouteOutcome> &outcomes,
                    LandmarkView landmarks)
{
    const std::vector<StartGroup> groups = groupByStart(requests, requestCount, points);
    threads = static_cast<unsigned>(std::min<size_t>(threads, groups.size()));
    std::vector<std::unique_ptr<Worker>> workers(std::max(threads, 1u));
    trsp_engine::runTasks(groups.size(), threads, [&](unsigned index, size_t task) {
        if (!workers[index])
            workers[index] = std::make_unique<Worker>();
        Worker &worker = *workers[index];
        const StartGroup &group = groups[task];
        if (points)
        {
            worker.overlay.build(graph, rules, group.start, group.targets);
            routeFromPoint(NetworkView<true>(graph, rules, &worker.overlay), worker.search, group.start,
                           group.targets, keepRows, worker.found);
        }
        else
        {
            std::vector<int32_t> targets;
            for (const EdgePoint &target : group.targets)
                targets.push_back(target.edgeId);
            routeFromVertex(NetworkView<false>(graph, rules), worker.search, group.start.edgeId, targets,
                            keepRows, worker.found, landmarks);
        }
        for (size_t k = 0; k < worker.found.size(); ++k)
            outcomes[static_cast<size_t>(group.requestIndices[k])] = std::move(worker.found[k]);
    });
}

template <class T>
T *allocateArray(size_t count)
{
    return static_cast<T *>(trsp_engine::allocateResult(std::max<size_t>(count, 1) * sizeof(T)));
}

/* The answers as the boundary's arrays. */
void mergeOutcomes(const std::vector<RouteOutcome> &outcomes, trsp_batch_result *result)
{
    size_t rowCount = 0;
    for (const RouteOutcome &outcome : outcomes)
        rowCount += outcome.rows.size();
    std::unique_ptr<path_element, decltype(&std::free)> rows(allocateArray<path_element>(rowCount),
                                                             &std::free);
    std::unique_ptr<int64_t, decltype(&std::free)> rowEnd(allocateArray<int64_t>(outcomes.size()),
                                                          &std::free);
    std::unique_ptr<double, decltype(&std::free)> aggCost(allocateArray<double>(outcomes.size()), &std::free);
    std::unique_ptr<bool, decltype(&std::free)> found(allocateArray<bool>(outcomes.size()), &std::free);
    size_t end = 0;
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        const RouteOutcome &outcome = outcomes[i];
        if (!outcome.rows.empty())
            std::memcpy(rows.get() + end, outcome.rows.data(), outcome.rows.size() * sizeof(path_element));
        end += outcome.rows.size();
        rowEnd.get()[i] = static_cast<int64_t>(end);
        aggCost.get()[i] = outcome.total;
        found.get()[i] = outcome.status == TRSP_OK;
    }
    result->rows = rows.release();
    result->row_count = static_cast<int64_t>(rowCount);
    result->row_end = rowEnd.release();
    result->agg_cost = aggCost.release();
    result->found = found.release();
}
}  // namespace

trsp_status answerBatch(const Graph &graph, const RuleTable &rules, bool dovertex, const trsp_request *requests,
                        int32_t requestCount, bool keepRows, int32_t threads, trsp_batch_result *result,
                        int32_t *failedRequest, LandmarkView landmarks)
{
    const unsigned threadCount = std::min(static_cast<unsigned>(std::max(threads, 1)),
                                          trsp_engine::availableCores());
    std::vector<RouteOutcome> outcomes(static_cast<size_t>(std::max(requestCount, 0)));
    answerRequests(graph, rules, !dovertex, requests, requestCount, keepRows, threadCount, outcomes, landmarks);
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].status != TRSP_OK && outcomes[i].status != TRSP_PATH_NOT_FOUND)
        {
            *failedRequest = static_cast<int32_t>(i);
            return outcomes[i].status;
        }
    mergeOutcomes(outcomes, result);
    return TRSP_OK;
}

extern "C" trsp_status trsp_route_batch(trsp_call *call, const edge *edges, uint32_t edge_count,
                                        const restriction *restricts, int32_t restrict_count, bool dovertex,
                                        const trsp_request *requests, int32_t request_count, bool keep_rows,
                                        int32_t threads, trsp_batch_result *result, int32_t *failed_request)
{
    *failed_request = -1;
    return trsp_engine::guarded(call, [&] {
        RuleList rules;
        fillRuleList(rules, restricts, restrict_count);
        GraphDefinition network;
        network.build(edges, edge_count, rules);
        return answerBatch(network.network(), network.ruleTable(), dovertex, requests, request_count,
                           keep_rows, threads, result, failed_request);
    });
}

extern "C" void trsp_batch_free(trsp_batch_result *result)
{
    std::free(result->rows);
    std::free(result->row_end);
    std::free(result->agg_cost);
    std::free(result->found);
    *result = trsp_batch_result{nullptr, 0, nullptr, nullptr, nullptr};
}
