/*
 * edge_search.cpp
 *
 * The edge-based Dijkstra search.  States are edge traversals; a state's
 * cost is the cheapest route found so far that ends with that traversal.
 * The queue holds (cost, state) entries without decrease-key; an entry is
 * expanded with the costs recorded when it is taken off the queue.
 *
 * Stale entries.  An entry whose cost is above its state's recorded cost is
 * skipped, unless its edge is the nearest via edge of a rule with two or
 * more via edges.  This changes no result: the recorded cost r was pushed
 * as its own entry, which sorts before the stale one, and was expanded at
 * cost r (r cannot have changed since, or a newer entry would exist).
 * Expanding again at the same cost gives every successor the same new cost
 * unless a restriction cost differs, and a restriction cost can only differ
 * through a rule that looks further back than the edge being left, which
 * needs that edge to be such a rule's nearest via edge.  Equal new costs
 * change nothing, as only strict improvements are recorded.
 *
 * With exact via chains (chain_search.cpp) a state also carries the
 * progress along the chains, every price depends on the state alone, and
 * every stale entry is skipped.
 */
#include <algorithm>
#include <limits>

#include "GraphDefinition.h"
#include "engine_hooks.h"
#include "search_loop.h"

/* The chain search's loops are made in chain_search.cpp, so that this
 * file's plain loops are compiled (and inlined) on their own. */
extern template int32_t GraphDefinition::run<SearchQueue, true>(SearchQueue &, int32_t, int32_t, path_element **,
                                                                 int32_t *, const char **);
extern template int32_t GraphDefinition::run<MonotoneQueue, true>(MonotoneQueue &, int32_t, int32_t,
                                                                   path_element **, int32_t *, const char **);

// Answers a vertex-to-vertex request. The edges are read only if the graph is not built yet; later
// calls reuse it. An unknown vertex id becomes a negative node, which search() reports as not
// found.
int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount,
                                     int32_t startVertex, int32_t endVertex,
                                     path_element **path, int32_t *pathCount,
                                     const char **errMsg)
{
    ensureConstructed(edges, edgeCount);
    return search(findNode(startVertex), findNode(endVertex), path, pathCount, errMsg);
}

void GraphDefinition::releaseSearchState()
{
    stateRecords.release();
    chainStates.release();
    queue.release();
    monotoneQueue.release();
}

int32_t GraphDefinition::search(int32_t startNode, int32_t endNode, path_element **path,
                                int32_t *pathCount, const char **errMsg)
{
    finalizeAdjacency();
    pathElements.clear();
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

    const size_t stateCount = 2 * edgeVector.size();
    stateRecords.reset(stateCount);
    for (StateRecord &record : stateRecords)
        record.cost = kUnreachedCost;
    const bool chains = !viaChains.empty();
    if (chains)
        chainStates.reset(static_cast<int32_t>(stateCount));
    if (hasNegativeRuleCost)
    {
        queue.clear();
        queue.reserve(std::min<size_t>(stateCount, 1024) + stateCount / 8);
        return chains ? run<SearchQueue, true>(queue, startNode, endNode, path, pathCount, errMsg)
                      : run<SearchQueue, false>(queue, startNode, endNode, path, pathCount, errMsg);
    }
    monotoneQueue.clear();
    return chains ? run<MonotoneQueue, true>(monotoneQueue, startNode, endNode, path, pathCount, errMsg)
                  : run<MonotoneQueue, false>(monotoneQueue, startNode, endNode, path, pathCount, errMsg);
}

template <class Queue>
void GraphDefinition::explore(Queue &open, uint32_t reached, int32_t state)
{
    const int32_t current = state >> 1;
    const double currentCost = stateRecords[static_cast<size_t>(state)].cost;
    forEachOpenSuccessor(successorsOf(reached, current), current, [&](const Successor &candidate) {
        const int32_t next = candidate.state;
        const double extra = (candidate.reached & kRuledEdgeFlag)
                                 ? restrictionCost(edgeVector[static_cast<size_t>(next >> 1)].ruleBlock, state)
                                 : 0.0;
        const double cost = (candidate.stepCost + currentCost) + extra;
        StateRecord &record = stateRecords[static_cast<size_t>(next)];
        if (cost < record.cost)
        {
            record.cost = cost;
            record.parent = state;
            open.push(cost, next, candidate.reached);
        }
    });
}
