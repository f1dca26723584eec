/*
 * search_loop.h
 *
 * The search's main loop, shared by the plain search (edge_search.cpp)
 * and the exact via-chain search (chain_search.cpp), each of which makes
 * its own instances.
 */
#ifndef TRSP_SEARCH_LOOP_H
#define TRSP_SEARCH_LOOP_H

#include <limits>

#include "GraphDefinition.h"
#include "engine_hooks.h"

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

#endif /* TRSP_SEARCH_LOOP_H */
