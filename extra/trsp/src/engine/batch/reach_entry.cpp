/*
 * reach_entry.cpp
 *
 * The reach entry point, and the reach on a built network that it and the
 * prepared network's entry point run.  The network is shared read only;
 * each start is searched on its own (on the worker pool, answers merged
 * in start order), or all starts in one search that tracks which start
 * each route comes from (service areas).
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "batch/reach_entry.h"
#include "batch/worker_pool.h"
#include "engine_hooks.h"
#include "graph/GraphDefinition.h"
#include "search/reach_search.h"

namespace
{
/* What one thread keeps from one start to the next. */
struct ReachWorker
{
    SearchState search;
    PointOverlay overlay;
};

/* The start's node: TRSP_SOURCE_NOT_FOUND when it has none. */
trsp_status vertexStart(const Graph &graph, int32_t vertex, int32_t &node)
{
    // node is written even when the lookup fails, so callers have to check the status before they
    // use it.
    node = graph.findNode(vertex);
    return graph.hasNode(node) ? TRSP_OK : TRSP_SOURCE_NOT_FOUND;
}

/* The vertex id of a start, -1 for a point inside its edge (which has no
 * vertex row); a point at 0 or 1 is its edge's vertex. */
int32_t startVertex(const Graph &graph, const PointOverlay &overlay, bool dovertex, size_t k, int32_t node)
{
    // The order of the test matters: for vertex starts the overlay has not been built, and
    // dovertex keeps it from being asked.
    if (!dovertex && overlay.startIsVirtualAt(k))
        return -1;
    return graph.nodeIdOf(node);
}

std::vector<EdgePoint> pointsOf(const trsp_reach_start *starts, int32_t count)
{
    // Order and length are kept, so start k of the overlay is starts[k].
    std::vector<EdgePoint> points;
    for (int32_t k = 0; k < count; ++k)
        points.push_back(EdgePoint{starts[k].id, starts[k].position});
    return points;
}

/* One search from every start; the first start that has no node fails. */
trsp_status reachAsServiceAreas(const Graph &graph, const RuleTable &rules, bool dovertex,
                                const trsp_reach_start *starts, int32_t count, double budget,
                                ReachOutput &out, int32_t *failedStart)
{
    ReachWorker worker;
    // Has to be set before the search runs. The worker is local to this function, so the setting
    // does not reach the searches of reachEachStart().
    worker.search.tracksOrigins = true;
    std::vector<int32_t> nodes(static_cast<size_t>(count));
    std::vector<int32_t> vertices(static_cast<size_t>(count), -1);
    // All points go into one overlay, built before the loop below asks it for each start's status
    // and node.
    if (!dovertex)
        worker.overlay.buildStarts(graph, rules, pointsOf(starts, count));
    // Every start is checked before the search begins. If starts 2 and 4 both fail, the loop ends
    // at 2 and reports that one.
    for (int32_t k = 0; k < count; ++k)
    {
        const trsp_status status = dovertex ? vertexStart(graph, starts[k].id, nodes[static_cast<size_t>(k)])
                                            : worker.overlay.startStatus(static_cast<size_t>(k));
        if (status != TRSP_OK)
        {
            *failedStart = k;
            return status;
        }
        if (!dovertex)
            nodes[static_cast<size_t>(k)] = worker.overlay.startNodeOf(static_cast<size_t>(k));
        vertices[static_cast<size_t>(k)] = startVertex(graph, worker.overlay, dovertex,
                                                       static_cast<size_t>(k), nodes[static_cast<size_t>(k)]);
    }
    // Refers to the storage of nodes, which must not be resized or destroyed until reachWithin()
    // returns.
    const StartNodes all{nodes.data(), nodes.size()};
    if (dovertex)
        reachWithin(NetworkView<false>(graph, rules), worker.search, all, vertices.data(), 0, budget, out);
    else
        reachWithin(NetworkView<true>(graph, rules, &worker.overlay), worker.search, all, vertices.data(), 0,
                    budget, out);
    return TRSP_OK;
}

/* Each start on its own search; the first start in order that fails. */
trsp_status reachEachStart(const Graph &graph, const RuleTable &rules, bool dovertex,
                           const trsp_reach_start *starts, int32_t count, double budget, unsigned threads,
                           std::vector<ReachOutput> &outputs, int32_t *failedStart)
{
    // One slot per start, written only by that start's task, so the threads need no lock.
    std::vector<trsp_status> statuses(static_cast<size_t>(count), TRSP_OK);
    // No more threads than starts: 8 threads for 3 starts become 3.
    threads = static_cast<unsigned>(std::min<size_t>(threads, static_cast<size_t>(count)));
    std::vector<std::unique_ptr<ReachWorker>> workers(std::max(threads, 1u));
    trsp_engine::runTasks(static_cast<size_t>(count), threads, [&](unsigned index, size_t k) {
        // Made by the first task that runs under this index and reused by its later ones, so an
        // index that gets no task costs no search state.
        if (!workers[index])
            workers[index] = std::make_unique<ReachWorker>();
        ReachWorker &worker = *workers[index];
        int32_t node = -1;
        int32_t vertex = -1;
        trsp_status status;
        if (dovertex)
        {
            status = vertexStart(graph, starts[k].id, node);
            vertex = starts[k].id;
        }
        else
        {
            // The overlay is rebuilt for this start alone, so it is asked for index 0 below
            // whatever k is.
            worker.overlay.buildStarts(graph, rules, {EdgePoint{starts[k].id, starts[k].position}});
            status = worker.overlay.startStatus(0);
            node = worker.overlay.startNodeOf(0);
            vertex = startVertex(graph, worker.overlay, false, 0, node);
        }
        // Stored before the early return, as a task has no other way to report. A failed start is
        // not searched and its output stays empty.
        statuses[k] = status;
        if (status != TRSP_OK)
            return;
        // The search sees a single start, held in this task's locals; startIndex carries its real
        // place among the request's starts.
        const StartNodes one{&node, 1};
        const int32_t startIndex = static_cast<int32_t>(k);
        if (dovertex)
            reachWithin(NetworkView<false>(graph, rules), worker.search, one, &vertex, startIndex, budget,
                        outputs[k]);
        else
            reachWithin(NetworkView<true>(graph, rules, &worker.overlay), worker.search, one, &vertex,
                        startIndex, budget, outputs[k]);
    });
    // Failures are looked for only after the tasks have run, and in start order. If start 3 fails
    // before start 1 does, start 1 is still the one reported, whatever the number of threads.
    for (int32_t k = 0; k < count; ++k)
        if (statuses[static_cast<size_t>(k)] != TRSP_OK)
        {
            *failedStart = k;
            return statuses[static_cast<size_t>(k)];
        }
    return TRSP_OK;
}

// Joins one member of every output, chosen by the member pointer, into a single array in start
// order; rows and vertices both go through here. T is copied bytewise, so it has to be trivially
// copyable.
template <class T>
T *resultArray(const std::vector<ReachOutput> &outputs, trsp_engine::EngineVector<T> ReachOutput::*part,
               int64_t &count)
{
    size_t total = 0;
    for (const ReachOutput &output : outputs)
        total += (output.*part).size();
    // Room for at least one element, so an empty result does not ask for zero bytes. The array is
    // later freed with std::free.
    T *array = static_cast<T *>(trsp_engine::allocateResult(std::max<size_t>(total, 1) * sizeof(T)));
    // With parts of 3, 0 and 2 elements, the first is copied to 0, the second is skipped, the
    // third goes to 3, and count becomes 5.
    size_t at = 0;
    for (const ReachOutput &output : outputs)
    {
        // An empty vector's data() may be null, which memcpy does not allow even for a length of
        // zero.
        if (!(output.*part).empty())
            std::memcpy(array + at, (output.*part).data(), (output.*part).size() * sizeof(T));
        at += (output.*part).size();
    }
    count = static_cast<int64_t>(total);
    return array;
}
}  // namespace

trsp_status answerReach(const Graph &graph, const RuleTable &rules, bool dovertex, const trsp_reach_start *starts,
                        int32_t startCount, double maxCost, bool serviceAreas, int32_t threads,
                        trsp_reach_result *result, int32_t *failedStart)
{
    const int32_t count = std::max(startCount, 0);
    // Service areas share one output, which exists even when there are no starts.
    std::vector<ReachOutput> outputs(serviceAreas ? 1 : static_cast<size_t>(count));
    trsp_status status = TRSP_OK;
    // With no starts nothing is searched: the status stays TRSP_OK and the result has two arrays
    // with counts of 0.
    if (count > 0)
        status = serviceAreas
            ? reachAsServiceAreas(graph, rules, dovertex, starts, count, maxCost, outputs[0], failedStart)
            : reachEachStart(graph, rules, dovertex, starts, count, maxCost,
                             std::min(static_cast<unsigned>(std::max(threads, 1)), trsp_engine::availableCores()),
                             outputs, failedStart);
    // A failure leaves *result as it was; failedStart has been set by the function that failed.
    if (status != TRSP_OK)
        return status;
    int64_t rowCount = 0, vertexCount = 0;
    // Held by a unique_ptr because the second allocation may throw, and the rows would then leak.
    // Nothing after that allocation can throw, so vertices is a plain pointer.
    std::unique_ptr<trsp_reach_row, decltype(&std::free)> rows(resultArray(outputs, &ReachOutput::rows, rowCount),
                                                               &std::free);
    trsp_reach_vertex *vertices = resultArray(outputs, &ReachOutput::vertices, vertexCount);
    *result = trsp_reach_result{rows.release(), rowCount, vertices, vertexCount};
    return TRSP_OK;
}

extern "C" trsp_status trsp_reach(trsp_call *call, const edge *edges, uint32_t edge_count,
                                  const restriction *restricts, int32_t restrict_count, bool dovertex,
                                  const trsp_reach_start *starts, int32_t start_count, double max_cost,
                                  bool service_areas, int32_t threads, trsp_reach_result *result,
                                  int32_t *failed_start)
{
    *failed_start = -1;
    // A failure that belongs to no single start, such as one in the build, leaves failed_start at
    // the -1 set above.
    return trsp_engine::guarded(call, [&] {
        RuleList ruleList;
        fillRuleList(ruleList, restricts, restrict_count);
        GraphDefinition network;
        network.build(edges, edge_count, ruleList);
        return answerReach(network.network(), network.ruleTable(), dovertex, starts, start_count, max_cost,
                           service_areas, threads, result, failed_start);
    });
}

extern "C" void trsp_reach_free(trsp_reach_result *result)
{
    // The fields are reset after freeing, so a second call on the same result frees only null
    // pointers and does nothing.
    std::free(result->rows);
    std::free(result->vertices);
    *result = trsp_reach_result{nullptr, 0, nullptr, 0};
}
