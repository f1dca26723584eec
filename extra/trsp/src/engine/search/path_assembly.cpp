/*
 * path_assembly.cpp
 *
 * Turning the predecessor states of a search into result rows.  Each row
 * names the node at which its edge is entered; its cost is the difference
 * of two recorded cumulative costs, so a restriction cost shows on the step
 * it prices.
 */
#include "search/network_view.h"

/* Appends the rows of every traversal from the start to `state`.  Walks the
 * predecessors iteratively; a walk longer than the number of states can
 * only be a cycle, which negative restriction costs can create. */
template <bool kPoints>
bool NetworkView<kPoints>::construct_path(SearchState &search, int32_t state) const
{
    trsp_engine::EngineVector<path_element> &pathElements = search.pathElements;
    trsp_engine::EngineVector<int32_t> chain;
    for (int32_t s = state; s != -1; s = search.stateParent(s))
    {
        if (chain.size() >= search.stateCount())
            return false;
        chain.push_back(s);
    }
    pathElements.reserve(chain.size() + 1);
    double reachedCost = 0.0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const int32_t s = *it;
        const int32_t traversal = search.traversalOf(s);
        const GraphEdgeInfo &e = edge(traversal >> 1);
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

template bool NetworkView<false>::construct_path(SearchState &, int32_t) const;
template bool NetworkView<true>::construct_path(SearchState &, int32_t) const;
