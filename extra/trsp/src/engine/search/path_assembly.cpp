/*
 * path_assembly.cpp
 *
 * Turning the predecessor states of a finished search into result rows.
 * Each row names the node at which its edge is entered; its cost is the
 * difference of two recorded cumulative costs, so a restriction cost shows
 * on the step it prices.
 */
#include <algorithm>
#include <cstring>

#include "graph/GraphDefinition.h"
#include "engine_hooks.h"

/* Appends the rows of every traversal from the start to `state`.  Walks the
 * predecessors iteratively; a walk longer than the number of states can
 * only be a cycle, which negative restriction costs can create. */
bool GraphDefinition::construct_path(SearchState &search, int32_t state) const
{
    trsp_engine::EngineVector<path_element> &pathElements = search.pathElements;
    trsp_engine::EngineVector<int32_t> chain;
    for (int32_t s = state; s != -1; s = search.stateParent(s))
    {
        if (chain.size() >= search.stateRecords.size() + search.chainStates.size())
            return false;
        chain.push_back(s);
    }
    pathElements.reserve(chain.size() + 1);
    double reachedCost = 0.0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const int32_t s = *it;
        const int32_t traversal = search.traversalOf(s);
        const GraphEdgeInfo &e = edgeVector[static_cast<size_t>(traversal >> 1)];
        const bool forward = (traversal & 1) != 0;
        path_element element;
        element.vertex_id = nodeIdOf(forward ? e.startNode : e.endNode);
        element.edge_id = e.edgeId;
        if (it == chain.rbegin())
        {
            /* A seed: its edge's own traversal cost. */
            element.cost = forward ? e.cost : e.reverseCost;
            reachedCost = element.cost;
        }
        else
        {
            const double recorded = search.stateCost(s);
            element.cost = recorded - reachedCost;
            reachedCost = recorded;
        }
        pathElements.push_back(element);
    }
    return true;
}

int32_t GraphDefinition::assembleResult(int32_t lastState, int32_t endNode,
                                        path_element **path, int32_t *pathCount,
                                        const char **errMsg)
{
    const double total = ownSearch.stateCost(lastState);
    trsp_engine::EngineVector<path_element> &pathElements = ownSearch.pathElements;
    if (!construct_path(ownSearch, lastState))
    {
        *errMsg = trsp_engine::kPredecessorCycle;
        return -1;
    }
    pathElements.push_back(path_element{nodeIdOf(endNode), -1, 0.0});

    if (isEdgeToEdge && startEdgeId == endEdgeId && get_single_cost(total, path, pathCount))
        return 0;

    const size_t n = pathElements.size();
    auto *result = static_cast<path_element *>(trsp_engine::allocateResult((n + 1) * sizeof(path_element)));
    std::memcpy(result, pathElements.data(), n * sizeof(path_element));
    int32_t count = static_cast<int32_t>(n);
    if (isStartVirtual)
    {
        result[0].vertex_id = -1;
        result[0].edge_id = startEdgeId;
    }
    if (isEndVirtual)
    {
        --count;
        result[count - 1].edge_id = endEdgeId;
    }
    *path = result;
    *pathCount = count;
    return 0;
}
