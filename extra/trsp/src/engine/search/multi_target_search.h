/*
 * multi_target_search.h
 *
 * One search from a source vertex that serves many target vertices.  In a
 * vertex-to-vertex search nothing but the stopping rule depends on the
 * target, so the search runs until every target has been reached (or the
 * queue is empty), and each target's path is assembled at the moment a
 * search for that target alone would have stopped: later relaxations can
 * still change the records (negative restriction costs), so its rows are
 * exactly those of the single request.
 *
 * The graph is only read; several searches may run over one graph at once,
 * each on its own MultiTargetSearch.
 */
#ifndef TRSP_MULTI_TARGET_SEARCH_H
#define TRSP_MULTI_TARGET_SEARCH_H

#include <cstdint>
#include <utility>
#include <vector>

#include "graph/GraphDefinition.h"

/* What one request of a batch found. */
struct TargetOutcome
{
    enum Code : int8_t
    {
        kFound,
        kNoPath, /* what the single request reports as "Path Not Found" */
        kFailed  /* any other failure: `message` says which */
    };
    Code code = kNoPath;
    const char *message = nullptr;
    double total = 0.0;             /* the sum of the row costs, in row order */
    trsp_engine::EngineVector<path_element> rows; /* only when rows are kept */
};

class MultiTargetSearch
{
public:
    explicit MultiTargetSearch(const GraphDefinition &graph) : graph(graph) {}

    /* Searches from startVertex for every vertex of targets; outcomes[i]
     * answers targets[i]. */
    void run(int32_t startVertex, const std::vector<int32_t> &targets, bool keepRows,
             std::vector<TargetOutcome> &outcomes);

private:
    /* Fills in the outcome of every pending target at this run start. */
    bool reachTargetsAt(int32_t state, uint32_t runStart, bool keepRows,
                        std::vector<TargetOutcome> &outcomes);

    const GraphDefinition &graph;
    SearchState search;
    /* One bit per run start of the graph's successor array, set for the
     * runs of pending targets; the pop loop tests it before anything else. */
    trsp_engine::EngineVector<uint64_t> targetRunBits;
    /* (run start, target position), sorted. */
    trsp_engine::EngineVector<std::pair<uint32_t, int32_t>> targetRuns;
    size_t pending = 0;
};

#endif /* TRSP_MULTI_TARGET_SEARCH_H */
