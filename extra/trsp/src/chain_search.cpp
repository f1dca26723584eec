/*
 * chain_search.cpp
 *
 * The exact search through via chains.  A state is a traversal together
 * with the route's progress along the rule chains (a node of the via-chain
 * automaton): with it the price of every step depends on the state alone,
 * so the edge-based Dijkstra over these states finds a route of least
 * total whenever no rule cost is negative.  With negative rule costs it
 * corrects labels as the plain search does.
 *
 * A traversal's usual progress (the one reading its edge from the root
 * gives) is its plain state, so a network whose routes never follow a
 * chain far searches exactly the plain states.  Other progress lives in
 * chain states, made when first reached.  Ties go by cost, then by state
 * number: plain states in the plain search's order, then chain states in
 * the order they were made.
 */
#include "GraphDefinition.h"

template <class Queue>
void GraphDefinition::exploreChains(Queue &open, uint32_t reached, int32_t state)
{
    const bool plain = isPlainState(state);
    const int32_t current = (plain ? state : chainStates.traversal(state)) >> 1;
    const double currentCost = stateCost(state);
    const int32_t progress = plain ? plainProgress(current, reached) : chainStates.progress(state);
    forEachOpenSuccessor(successorsOf(reached, current), current, [&](const Successor &candidate) {
        const int32_t next = candidate.state;
        double extra = 0.0;
        int32_t nextProgress = -1; /* -1: the plain state of `next` */
        if (candidate.reached & kRuledEdgeFlag)
        {
            const size_t block = static_cast<size_t>(edgeVector[static_cast<size_t>(next >> 1)].ruleBlock);
            extra = shortRuleCost(static_cast<int32_t>(block), current);
            const int32_t symbol = blockChainSymbol[block];
            if (symbol >= 0)
            {
                const int32_t node = progress == ViaChainAutomaton::kRoot ? blockRootNode[block]
                                                                          : viaChains.advance(progress, symbol);
                extra += viaChains.matchedCost(node);
                if (viaChains.kept(node) != blockBaseProgress[block])
                    nextProgress = viaChains.kept(node);
            }
        }
        const double cost = (candidate.stepCost + currentCost) + extra;
        if (nextProgress < 0)
        {
            StateRecord &record = stateRecords[static_cast<size_t>(next)];
            if (cost < record.cost)
            {
                record.cost = cost;
                record.parent = state;
                open.push(cost, next, candidate.reached);
            }
            return;
        }
        if (!(cost < kUnreachedCost))
            return;
        const int32_t chainState = chainStates.stateOf(next, nextProgress, kUnreachedCost);
        if (cost < chainStates.cost(chainState))
        {
            chainStates.cost(chainState) = cost;
            chainStates.parent(chainState) = state;
            open.push(cost, chainState, candidate.reached);
        }
    });
}

template void GraphDefinition::exploreChains(SearchQueue &, uint32_t, int32_t);
template void GraphDefinition::exploreChains(MonotoneQueue &, uint32_t, int32_t);
