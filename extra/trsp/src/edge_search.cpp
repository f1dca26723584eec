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
 */
#include <algorithm>
#include <limits>

#include "GraphDefinition.h"
#include "engine_hooks.h"

namespace
{
const char *const kSourceNotFound = "Source Not Found";
const char *const kDestinationNotFound = "Destination Not Found";
const char *const kPathNotFound = "Path Not Found";

} // namespace

int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount,
                                     int32_t startVertex, int32_t endVertex,
                                     path_element **path, int32_t *pathCount,
                                     const char **errMsg)
{
    ensureConstructed(edges, edgeCount);
    finalizeAdjacency();
    return search(findNode(startVertex), findNode(endVertex), path, pathCount, errMsg);
}

void GraphDefinition::releaseSearchState()
{
    costs.reset();
    parent.reset();
    stateCount = 0;
    queue.release();
}

int32_t GraphDefinition::search(int32_t startNode, int32_t endNode, path_element **path,
                                int32_t *pathCount, const char **errMsg)
{
    finalizeAdjacency();
    pathElements.clear();
    if (!nodePresent(startNode))
    {
        *errMsg = kSourceNotFound;
        return -1;
    }
    if (!nodePresent(endNode))
    {
        *errMsg = kDestinationNotFound;
        return -1;
    }

    stateCount = 2 * edgeVector.size();
    costs.reset(new double[stateCount]);
    std::fill_n(costs.get(), stateCount, kUnreachedCost);
    parent.reset(new int32_t[stateCount]);
    queue.clear();
    queue.reserve(std::min<size_t>(stateCount, 1024) + stateCount / 8);

    /* Seeds: every traversal that leaves the start node, at its own cost. */
    for (int32_t k = nodeFirstOut[startNode]; k < nodeFirstOut[startNode + 1]; ++k)
    {
        const Successor &seed = nodeSuccessors[static_cast<size_t>(k)];
        if (seed.stepCost >= 0)
        {
            costs[static_cast<size_t>(seed.state)] = seed.stepCost;
            parent[static_cast<size_t>(seed.state)] = -1;
            queue.push(seed.stepCost, seed.state);
        }
    }

    unsigned untilPoll = trsp_engine::kPollStride;
    while (!queue.empty())
    {
        QueueEntry top = queue.pop();
        if (--untilPoll == 0)
        {
            untilPoll = trsp_engine::kPollStride;
            trsp_engine::pollInterrupt();
        }
        const int32_t state = top.state;
        if (top.cost > costs[static_cast<size_t>(state)] &&
            !(hasLongRules && longRuleHead[static_cast<size_t>(state >> 1)]))
            continue;
        const GraphEdgeInfo &e = edgeVector[static_cast<size_t>(state >> 1)];
        const int32_t reached = (state & 1) ? e.endNode : e.startNode;
        if (reached == endNode)
        {
            int32_t result = assembleResult(state, endNode, path, pathCount, errMsg);
            releaseSearchState();
            return result;
        }
        explore(reached, state);
    }

    int32_t result = -1;
    if (isEdgeToEdge && startEdgeId == endEdgeId &&
        get_single_cost(std::numeric_limits<double>::infinity(), path, pathCount))
        result = 0;
    else
        *errMsg = kPathNotFound;
    releaseSearchState();
    return result;
}

void GraphDefinition::explore(int32_t node, int32_t state)
{
    const int32_t current = state >> 1;
    const GraphEdgeInfo &c = edgeVector[static_cast<size_t>(current)];
    const double currentCost = costs[static_cast<size_t>(state)];
    const Successor *candidate;
    const Successor *end;
    if (c.startNode == c.endNode)
    {
        candidate = loopListBegin(current, &end);
    }
    else
    {
        candidate = nodeSuccessors.data() + nodeFirstOut[static_cast<size_t>(node)];
        end = nodeSuccessors.data() + nodeFirstOut[static_cast<size_t>(node) + 1];
    }
    for (; candidate != end; ++candidate)
    {
        const int32_t next = candidate->state;
        if ((next >> 1) == current)
            continue; /* no U-turn onto the edge just travelled */
        const double step = candidate->stepCost;
        if (!(step >= 0))
            continue;
        const double extra = candidate->ruleBlock < 0 ? 0.0 : restrictionCost(candidate->ruleBlock, state);
        const double cost = (step + currentCost) + extra;
        if (cost < costs[static_cast<size_t>(next)])
        {
            costs[static_cast<size_t>(next)] = cost;
            parent[static_cast<size_t>(next)] = state;
            queue.push(cost, next);
        }
    }
}
