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
#include "graph/GraphDefinition.h"
#include "search/search_loop.h"

/* The rules of a block that look back at most one edge, summed in order. */
inline double GraphDefinition::shortRuleCost(int32_t ruleBlock, int32_t edgeIndex) const
{
    double total = 0.0;
    const Rule *rule = rules.data() + ruleBlockFirst[static_cast<size_t>(ruleBlock)];
    const Rule *end = rules.data() + ruleBlockFirst[static_cast<size_t>(ruleBlock) + 1];
    for (; rule != end; ++rule)
        if (rule->precedenceLength == 0 || rule->precedenceList[0] == edgeIndex)
            total += rule->cost;
    return total;
}

/* A plain state's progress: the root's, unless its edge begins a chain. */
inline int32_t GraphDefinition::plainProgress(int32_t edgeIndex, uint32_t reached) const
{
    if (!(reached & kRuledEdgeFlag))
        return ViaChainAutomaton::kRoot;
    const int32_t block = edgeVector[static_cast<size_t>(edgeIndex)].ruleBlock;
    return block < firstChainBlock ? ViaChainAutomaton::kRoot
                                   : chainBaseProgress[static_cast<size_t>(block - firstChainBlock)];
}

/* From the root's progress, entering any edge reaches that edge's own
 * plain progress (a node of depth one, or the root) and completes no
 * sequence, since every sequence has three symbols or more: those steps
 * are priced by the short rules alone, as in the plain search.  Only from
 * other progress does every step go through the automaton. */
template <class Queue>
void GraphDefinition::exploreChains(SearchState &search, Queue &open, uint32_t reached, int32_t state) const
{
    FlatArray<StateRecord> &stateRecords = search.stateRecords;
    ChainStates &chainStates = search.chainStates;
    const bool plain = search.isPlainState(state);
    const int32_t current = (plain ? state : chainStates.traversal(state)) >> 1;
    const double currentCost = search.stateCost(state);
    const int32_t progress = plain ? plainProgress(current, reached) : chainStates.progress(state);
    auto relax = [&](const Successor &candidate, double extra, int32_t nextProgress) {
        const int32_t next = candidate.state;
        const double cost = (candidate.stepCost + currentCost) + extra;
        if (nextProgress == ViaChainAutomaton::kRoot)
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
    };
    const Successor *successors = successorsOf(reached, current);
    if (progress == ViaChainAutomaton::kRoot)
    {
        forEachOpenSuccessor(successors, current, [&](const Successor &candidate) {
            const double extra = (candidate.reached & kRuledEdgeFlag)
                                     ? shortRuleCost(edgeVector[static_cast<size_t>(candidate.state >> 1)].ruleBlock,
                                                     current)
                                     : 0.0;
            relax(candidate, extra, ViaChainAutomaton::kRoot);
        });
        return;
    }
    forEachOpenSuccessor(successors, current, [&](const Successor &candidate) {
        const int32_t next = candidate.state >> 1;
        double extra = (candidate.reached & kRuledEdgeFlag)
                           ? shortRuleCost(edgeVector[static_cast<size_t>(next)].ruleBlock, current)
                           : 0.0;
        const int32_t symbol = chainSymbol(next);
        const int32_t node = viaChains.advance(progress, symbol);
        extra += viaChains.matchedCost(node);
        /* The plain state serves the progress reading the edge from the
         * root gives; kRoot in relax() names it. */
        const int32_t kept = viaChains.kept(node);
        relax(candidate, extra, kept == viaChains.progressFromRoot(symbol) ? ViaChainAutomaton::kRoot : kept);
    });
}

template void GraphDefinition::exploreChains(SearchState &, SearchQueue &, uint32_t, int32_t) const;
template void GraphDefinition::exploreChains(SearchState &, MonotoneQueue &, uint32_t, int32_t) const;

bool GraphDefinition::runChainSearch(SearchState &search, int32_t startNode, const ChainGoal &goal) const
{
    return hasNegativeRuleCost
               ? runSearch<SearchQueue, const ChainGoal, true>(search, search.queue, startNode, goal)
               : runSearch<MonotoneQueue, const ChainGoal, true>(search, search.monotoneQueue, startNode, goal);
}
