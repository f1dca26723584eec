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
 * A traversal's usual progress (what reading its edge from the root's
 * progress gives) is its plain state, so a search whose routes never
 * follow a chain past its first edge uses the plain states alone.  Other progress lives in
 * chain states, made when first reached.  Ties go by cost, then by state
 * number: plain states in the plain search's order, then chain states in
 * the order they were made.
 */
#include "search/network_view.h"

/* The rules of a block that look back at most one edge, summed in order. */
template <bool kPoints>
inline double NetworkView<kPoints>::shortRuleCost(int32_t ruleBlock, int32_t edgeIndex) const
{
    double total = 0.0;
    for (const Rule *rule = rules.blockBegin(ruleBlock), *end = rules.blockEnd(ruleBlock); rule != end;
         ++rule)
        if (rule->precedenceLength == 0 || rule->precedenceList[0] == edgeIndex ||
            leavesStartPieceFor(*rule, edgeIndex))
            total += rule->cost;
    return total;
}

/* A plain state's progress: the root's, unless its edge begins a chain. */
template <bool kPoints>
inline int32_t NetworkView<kPoints>::plainProgress(int32_t edgeIndex, uint32_t reached) const
{
    if (!(reached & kRuledEdgeFlag))
        return ViaChainAutomaton::kRoot;
    return rules.baseProgress(blockOf(edgeIndex));
}

/* From the root's progress, entering any edge reaches that edge's own
 * plain progress (a node of depth one, or the root) and completes no
 * sequence, since every sequence has three symbols or more: those steps
 * are priced by the short rules alone, as in the plain search.  Only from
 * other progress does every step go through the automaton. */
template <bool kPoints>
template <class Queue, bool kFeatures, class States>
void NetworkView<kPoints>::exploreChains(SearchState &search, Queue &open, States &states, uint32_t reached,
                                         int32_t state) const
{
    const ViaChainAutomaton &viaChains = rules.chains();
    ChainStates &chainStates = search.chainStates;
    const bool plain = search.isPlainState(state);
    const int32_t current = (plain ? state : chainStates.traversal(state)) >> 1;
    const double currentCost = states.template costOf<true>(state);
    const int32_t progress = plain ? plainProgress(current, reached) : chainStates.progress(state);
    auto relax = [&](const Successor &candidate, double extra, int32_t nextProgress, bool uTurn) {
        const int32_t next = candidate.state;
        double cost = (candidate.stepCost + currentCost) + extra;
        if (kFeatures && uTurn)
            cost += uTurnCost;
        if (nextProgress == ViaChainAutomaton::kRoot)
        {
            auto &record = states.reach(next);
            if (cost < record.cost || (kFeatures && search.takesEqualFrom(state, next, cost, record.cost)))
            {
                record.cost = cost;
                record.parent = state;
                if (kFeatures && search.tracksOrigins)
                    search.setOrigin(next, search.originOf(state));
                states.push(open, record, next, candidate.reached);
            }
            return;
        }
        if (!(cost < kUnreachedCost))
            return;
        const int32_t chainState = chainStates.stateOf(next, nextProgress, kUnreachedCost);
        if (cost < chainStates.cost(chainState) ||
            (kFeatures && search.takesEqualFrom(state, chainState, cost, chainStates.cost(chainState))))
        {
            chainStates.cost(chainState) = cost;
            chainStates.parent(chainState) = state;
            if (kFeatures && search.tracksOrigins)
                search.setOrigin(chainState, search.originOf(state));
            states.pushChainState(open, cost, chainState, next, candidate.reached);
        }
    };
    if (progress == ViaChainAutomaton::kRoot)
    {
        forEachStep<kFeatures>(reached, current, [&](const Successor &candidate, bool uTurn) {
            const double extra = (candidate.reached & kRuledEdgeFlag)
                ? shortRuleCost(blockOf(candidate.state >> 1), current)
                : 0.0;
            relax(candidate, extra, ViaChainAutomaton::kRoot, uTurn);
        });
        return;
    }
    forEachStep<kFeatures>(reached, current, [&](const Successor &candidate, bool uTurn) {
        const int32_t next = candidate.state >> 1;
        double extra = (candidate.reached & kRuledEdgeFlag) ? shortRuleCost(blockOf(next), current) : 0.0;
        const int32_t symbol = chainSymbol(next);
        const int32_t node = viaChains.advance(progress, symbol);
        extra += viaChains.matchedCost(node);
        /* The plain state serves the progress reading the edge from the
         * root gives; kRoot in relax() names it. */
        const int32_t kept = viaChains.kept(node);
        relax(candidate, extra, kept == viaChains.progressFromRoot(symbol) ? ViaChainAutomaton::kRoot : kept,
              uTurn);
    });
}

template <bool kPoints>
template <class States>
bool NetworkView<kPoints>::runChainSearch(SearchState &search, States &states, StartNodes starts,
                                          const ChainGoal &goal) const
{
    if (usesFeatures(search))
        return runOnQueue<const ChainGoal, true, true>(search, states, starts, goal);
    return runOnQueue<const ChainGoal, true, false>(search, states, starts, goal);
}

template bool NetworkView<false>::runChainSearch(SearchState &, DenseStates &, StartNodes,
                                                 const ChainGoal &) const;
template bool NetworkView<true>::runChainSearch(SearchState &, DenseStates &, StartNodes,
                                                const ChainGoal &) const;
template bool NetworkView<false>::runChainSearch(SearchState &, GuidedStates &, StartNodes,
                                                 const ChainGoal &) const;
