/*
 * edge_search.cpp
 *
 * The single request's search: the loop of search_loop.h run until the
 * first state that reaches the end node is taken off the queue.
 */
#include <algorithm>
#include <limits>

#include "graph/GraphDefinition.h"
#include "engine_hooks.h"
#include "search/search_loop.h"

int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount,
                                     int32_t startVertex, int32_t endVertex,
                                     path_element **path, int32_t *pathCount,
                                     const char **errMsg)
{
    ensureConstructed(edges, edgeCount);
    return search(findNode(startVertex), findNode(endVertex), path, pathCount, errMsg);
}

void GraphDefinition::prepareSearch(SearchState &search) const
{
    // Each edge has two states, one per direction, and state >> 1 gives back the edge index;
    // virtual edges must already be in edgeVector to be counted.
    const size_t stateCount = 2 * edgeVector.size();
    if (search.stateRecords.size() != stateCount)
        search.stateRecords.reset(stateCount);
    // Runs for reused records too, since costs left from the last request would block cheaper-than
    // comparisons.
    for (StateRecord &record : search.stateRecords)
        record.cost = kUnreachedCost;
    if (searchesChains())
        search.chainStates.reset(static_cast<int32_t>(stateCount));
    if (hasNegativeRuleCost)
    {
        // A negative rule cost can lower a label after dearer ones were taken off, so this case
        // needs a queue that accepts falling costs.
        search.queue.clear(tieOrder());
        // 8000 states reserve 1024 + 1000 = 2024 entries.
        search.queue.reserve(std::min<size_t>(stateCount, 1024) + stateCount / 8);
    }
    else
        search.monotoneQueue.clear(tieOrder());
}

int32_t GraphDefinition::search(int32_t startNode, int32_t endNode, path_element **path,
                                int32_t *pathCount, const char **errMsg)
{
    // Must come before nodeFirstOut is read below, as an edge-to-edge request has just added
    // virtual edges.
    finalizeAdjacency();
    ownSearch.pathElements.clear();
    if (!nodePresent(startNode))
    {
        *errMsg = trsp_engine::kSourceNotFound;
        return -1;
    }
    if (!nodePresent(endNode))
    {
        *errMsg = trsp_engine::kDestinationNotFound;
        return -1;
    }

    prepareSearch(ownSearch);
    /* Run starts are unique per node, so they identify the end node. */
    const uint32_t endRun = static_cast<uint32_t>(nodeFirstOut[static_cast<size_t>(endNode)]);
    int32_t result = -1;
    auto stopAtEnd = [&](int32_t state, uint32_t runStart) {
        if (runStart != endRun)
            return false;
        // Runs inside the search, while the parent links it starts from are still held; a failure
        // here still counts as reached.
        result = assembleResult(state, endNode, path, pathCount, errMsg);
        return true;
    };
    const bool reached = runAnySearch(ownSearch, startNode, stopAtEnd);
    if (!reached)
    {
        // Virtual edges never join the two points directly, so the direct piece is tried here. The
        // infinite total lets any finite cost win: parts 0.25 and 0.75 at cost 8 give 4.
        if (isEdgeToEdge && startEdgeId == endEdgeId &&
            get_single_cost(std::numeric_limits<double>::infinity(), path, pathCount))
            result = 0;
        else
            *errMsg = trsp_engine::kPathNotFound;
    }
    ownSearch.release();
    return result;
}
