/*
 * batch_search.cpp
 *
 * The batch entry point.  Vertex requests are grouped by source: one
 * multi-target search per distinct source, over one graph shared by every
 * thread.  Edge requests each need the virtual nodes of their own two
 * points, which change the successor runs of the real nodes they join, so
 * each thread holds a graph of its own and runs one request after the
 * other on it, adding and removing the request's virtual nodes.  Answers
 * go into per-request slots and are merged in request order, so they do
 * not depend on the number of threads.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graph/GraphDefinition.h"
#include "engine_hooks.h"
#include "search/multi_target_search.h"
#include "batch/worker_pool.h"

namespace
{
/* The requests of one source, in request order. */
struct SourceGroup
{
    int32_t source;
    std::vector<int32_t> targets;
    std::vector<int32_t> requestIndices;
};

std::vector<SourceGroup> groupBySource(const trsp_request *requests, int32_t count)
{
    std::vector<SourceGroup> groups;
    std::unordered_map<int32_t, size_t> groupOf;
    for (int32_t i = 0; i < count; ++i)
    {
        auto placed = groupOf.emplace(requests[i].start_id, groups.size());
        if (placed.second)
            groups.push_back(SourceGroup{requests[i].start_id, {}, {}});
        SourceGroup &group = groups[placed.first->second];
        group.targets.push_back(requests[i].end_id);
        group.requestIndices.push_back(i);
    }
    return groups;
}

void answerVertexRequests(const edge *edges, uint32_t edgeCount, const RuleList &rules,
                          const trsp_request *requests, int32_t requestCount, bool keepRows,
                          unsigned threads, std::vector<TargetOutcome> &outcomes)
{
    GraphDefinition graph;
    graph.prepareSharedGraph(edges, edgeCount, rules);
    const std::vector<SourceGroup> groups = groupBySource(requests, requestCount);
    threads = static_cast<unsigned>(std::min<size_t>(threads, groups.size()));
    std::vector<std::unique_ptr<MultiTargetSearch>> searches(std::max(threads, 1u));
    trsp_engine::runTasks(groups.size(), threads, [&](unsigned worker, size_t task) {
        if (!searches[worker])
            searches[worker] = std::make_unique<MultiTargetSearch>(graph);
        const SourceGroup &group = groups[task];
        std::vector<TargetOutcome> found;
        searches[worker]->run(group.source, group.targets, keepRows, found);
        for (size_t k = 0; k < found.size(); ++k)
            outcomes[static_cast<size_t>(group.requestIndices[k])] = std::move(found[k]);
    });
}

/* One edge request on a graph that has been built from the same edges. */
TargetOutcome answerEdgeRequest(GraphDefinition &graph, const edge *edges, uint32_t edgeCount,
                                const RuleList &rules, const trsp_request &request, bool keepRows)
{
    graph.resetRequest();
    path_element *path = nullptr;
    int32_t pathCount = 0;
    const char *errMsg = nullptr;
    TargetOutcome outcome;
    if (graph.my_dijkstra(edges, edgeCount, request.start_id, request.start_pos, request.end_id,
                          request.end_pos, &path, &pathCount, &errMsg, rules) < 0)
    {
        /* By text: the constant's address may differ between objects. */
        if (std::strcmp(errMsg, trsp_engine::kPathNotFound) != 0)
            outcome = TargetOutcome{TargetOutcome::kFailed, errMsg, 0.0, {}};
        return outcome;
    }
    std::unique_ptr<path_element, decltype(&std::free)> owned(path, &std::free);
    outcome.code = TargetOutcome::kFound;
    for (int32_t k = 0; k < pathCount; ++k)
        outcome.total += path[k].cost;
    if (keepRows)
        outcome.rows.assign(path, path + pathCount);
    return outcome;
}

void answerEdgeRequests(const edge *edges, uint32_t edgeCount, const RuleList &rules,
                        const trsp_request *requests, int32_t requestCount, bool keepRows,
                        unsigned threads, std::vector<TargetOutcome> &outcomes)
{
    threads = static_cast<unsigned>(std::min<size_t>(threads, static_cast<size_t>(requestCount)));
    std::vector<std::unique_ptr<GraphDefinition>> graphs(std::max(threads, 1u));
    trsp_engine::runTasks(static_cast<size_t>(requestCount), threads, [&](unsigned worker, size_t task) {
        if (!graphs[worker])
            graphs[worker] = std::make_unique<GraphDefinition>();
        outcomes[task] = answerEdgeRequest(*graphs[worker], edges, edgeCount, rules, requests[task], keepRows);
    });
}

template <class T>
T *allocateArray(size_t count)
{
    return static_cast<T *>(trsp_engine::allocateResult(std::max<size_t>(count, 1) * sizeof(T)));
}

/* The answers as the boundary's arrays. */
void mergeOutcomes(const std::vector<TargetOutcome> &outcomes, trsp_batch_result *result)
{
    size_t rowCount = 0;
    for (const TargetOutcome &outcome : outcomes)
        rowCount += outcome.rows.size();
    std::unique_ptr<path_element, decltype(&std::free)> rows(allocateArray<path_element>(rowCount), &std::free);
    std::unique_ptr<int64_t, decltype(&std::free)> rowEnd(allocateArray<int64_t>(outcomes.size()), &std::free);
    std::unique_ptr<double, decltype(&std::free)> aggCost(allocateArray<double>(outcomes.size()), &std::free);
    std::unique_ptr<bool, decltype(&std::free)> found(allocateArray<bool>(outcomes.size()), &std::free);
    size_t end = 0;
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        const TargetOutcome &outcome = outcomes[i];
        if (!outcome.rows.empty())
            std::memcpy(rows.get() + end, outcome.rows.data(), outcome.rows.size() * sizeof(path_element));
        end += outcome.rows.size();
        rowEnd.get()[i] = static_cast<int64_t>(end);
        aggCost.get()[i] = outcome.total;
        found.get()[i] = outcome.code == TargetOutcome::kFound;
    }
    result->rows = rows.release();
    result->row_count = static_cast<int64_t>(rowCount);
    result->row_end = rowEnd.release();
    result->agg_cost = aggCost.release();
    result->found = found.release();
}
} // namespace

extern "C" trsp_status trsp_route_batch(trsp_call *call, const edge *edges, uint32_t edge_count,
                                        const restriction *restricts, int32_t restrict_count, bool dovertex,
                                        const trsp_request *requests, int32_t request_count, bool keep_rows,
                                        int32_t threads, trsp_batch_result *result, int32_t *failed_request)
{
    *failed_request = -1;
    return trsp_engine::guarded(call, [&] {
        RuleList rules;
        fillRuleList(rules, restricts, restrict_count);
        const unsigned threadCount =
            std::min(static_cast<unsigned>(std::max(threads, 1)), trsp_engine::availableCores());
        std::vector<TargetOutcome> outcomes(static_cast<size_t>(std::max(request_count, 0)));
        if (dovertex)
            answerVertexRequests(edges, edge_count, rules, requests, request_count, keep_rows, threadCount,
                                 outcomes);
        else
            answerEdgeRequests(edges, edge_count, rules, requests, request_count, keep_rows, threadCount,
                               outcomes);
        for (size_t i = 0; i < outcomes.size(); ++i)
            if (outcomes[i].code == TargetOutcome::kFailed)
            {
                *failed_request = static_cast<int32_t>(i);
                return trsp_engine::statusOfMessage(outcomes[i].message);
            }
        mergeOutcomes(outcomes, result);
        return TRSP_OK;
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
