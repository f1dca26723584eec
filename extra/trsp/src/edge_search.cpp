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

/* kChains: the exact via-chain search, whose states beyond the plain ones
 * are chain states and whose expansion is exploreChains. */
template <class Queue, bool kChains>
int32_t GraphDefinition::run(Queue &open, int32_t startNode, int32_t endNode, path_element **path,
                             int32_t *pathCount, const char **errMsg)
{
    /* Seeds: every traversal that leaves the start node, at its own cost. */
    for (int32_t k = nodeFirstOut[static_cast<size_t>(startNode)]; k < runEnd(startNode); ++k)
    {
        const Successor &seed = nodeSuccessors[static_cast<size_t>(k)];
        if (seed.stepCost >= 0)
        {
            stateRecords[static_cast<size_t>(seed.state)] = StateRecord{seed.stepCost, -1};
            open.push(seed.stepCost, seed.state, seed.reached);
        }
    }

    /* Run starts are unique per node, so they identify the end node. */
    const uint32_t endRun = static_cast<uint32_t>(nodeFirstOut[static_cast<size_t>(endNode)]);
    unsigned untilPoll = trsp_engine::kPollStride;
    while (!open.empty())
    {
        const QueueEntry top = open.pop();
        if (--untilPoll == 0)
        {
            untilPoll = trsp_engine::kPollStride;
            trsp_engine::pollInterrupt();
        }
        if (const QueueEntry *next = open.peek())
        {
            /* The next entry's records are likely needed next: start
             * loading them while this one is expanded. */
            if (!kChains || isPlainState(next->state))
                __builtin_prefetch(&stateRecords[static_cast<size_t>(next->state)]);
            __builtin_prefetch(&nodeSuccessors[next->reached & kReachedRunMask]);
        }
        const int32_t state = top.state;
        if (kChains ? top.cost > stateCost(state)
                    : top.cost > stateRecords[static_cast<size_t>(state)].cost &&
                          !(hasLongRules && longRuleHead[static_cast<size_t>(state >> 1)]))
            continue;
        if ((top.reached & kReachedRunMask) == endRun)
        {
            int32_t result = assembleResult(state, endNode, path, pathCount, errMsg);
            releaseSearchState();
            return result;
        }
        if constexpr (kChains)
            exploreChains(open, top.reached, state);
        else
            explore(open, top.reached, state);
    }

    int32_t result = -1;
    if (isEdgeToEdge && startEdgeId == endEdgeId &&
        get_single_cost(std::numeric_limits<double>::infinity(), path, pathCount))
        result = 0;
    else
        *errMsg = trsp_engine::kPathNotFound;
    releaseSearchState();
    return result;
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
