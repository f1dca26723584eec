/*
 * search_loop.h
 *
 * The loop of the edge-based Dijkstra search, shared by the single request
 * and the multi-target search: they differ only in when they stop.  States
 * are edge traversals; a state's cost is the cheapest route found so far
 * that ends with that traversal.  The queue holds (cost, state) entries
 * without decrease-key; an entry is expanded with the costs recorded when
 * it is taken off the queue.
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
 * With exact via chains (kChains, chain_search.cpp) a state also carries
 * the progress along the chains, every price depends on the state alone,
 * and every stale entry is skipped.
 */
#ifndef TRSP_SEARCH_LOOP_H
#define TRSP_SEARCH_LOOP_H

#include <functional>

#include "graph/GraphDefinition.h"
#include "engine_hooks.h"

template <class Queue, class Goal, bool kChains>
bool GraphDefinition::runSearch(SearchState &search, Queue &open, int32_t startNode, Goal &goal) const
{
    FlatArray<StateRecord> &stateRecords = search.stateRecords;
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
            if (!kChains || search.isPlainState(next->state))
                __builtin_prefetch(&stateRecords[static_cast<size_t>(next->state)]);
            __builtin_prefetch(&nodeSuccessors[next->reached & kReachedRunMask]);
        }
        const int32_t state = top.state;
        if (kChains ? top.cost > search.stateCost(state)
                    : top.cost > stateRecords[static_cast<size_t>(state)].cost &&
                          !(hasLongRules && longRuleHead[static_cast<size_t>(state >> 1)]))
            continue;
        if (goal(state, top.reached & kReachedRunMask))
            return true;
        if constexpr (kChains)
            exploreChains(search, open, top.reached, state);
        else
            explore(search, open, top.reached, state);
    }
    return false;
}

template <class Goal>
bool GraphDefinition::runAnySearch(SearchState &search, int32_t startNode, Goal &goal) const
{
    if (searchesChains())
    {
        /* The chain search's loops are made in chain_search.cpp, so that
         * the plain loops here are compiled (and inlined) on their own. */
        const ChainGoal erased(goal);
        return runChainSearch(search, startNode, erased);
    }
    return hasNegativeRuleCost ? runSearch<SearchQueue, Goal, false>(search, search.queue, startNode, goal)
                               : runSearch<MonotoneQueue, Goal, false>(search, search.monotoneQueue, startNode, goal);
}

template <class Queue>
void GraphDefinition::explore(SearchState &search, Queue &open, uint32_t reached, int32_t state) const
{
    FlatArray<StateRecord> &stateRecords = search.stateRecords;
    const int32_t current = state >> 1;
    const double currentCost = stateRecords[static_cast<size_t>(state)].cost;
    forEachOpenSuccessor(successorsOf(reached, current), current, [&](const Successor &candidate) {
        const int32_t next = candidate.state;
        const double extra = (candidate.reached & kRuledEdgeFlag)
                                 ? restrictionCost(edgeVector[static_cast<size_t>(next >> 1)].ruleBlock, state, search)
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

#endif /* TRSP_SEARCH_LOOP_H */
