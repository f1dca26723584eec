/*
 * network_view.h
 *
 * The edge-based Dijkstra search, as functions over a read-only view of
 * one network: its graph, its rule table and, for a request between points
 * (kPoints), the request's PointOverlay.  Everything a search writes is in
 * the SearchState it is given, so one network serves any number of
 * searches at once.  The vertex form compiles without any look at an
 * overlay.
 *
 * States are edge traversals; a state's cost is the cheapest route found
 * so far that ends with that traversal.  The queue holds (cost, state)
 * entries without decrease-key; an entry is expanded with the costs
 * recorded when it is taken off the queue.  The queue breaks ties by the
 * graph's TieOrder: cost, then input position, then the backward traversal
 * first.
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
#ifndef TRSP_NETWORK_VIEW_H
#define TRSP_NETWORK_VIEW_H

#include <algorithm>
#include <functional>

#include "engine_hooks.h"
#include "graph/graph.h"
#include "rules/rule_table.h"
#include "search/point_overlay.h"
#include "search/search_state.h"
#include "search/state_access.h"

/* The nodes a search starts from; with several, each seed carries the
 * index of its node as its origin. */
struct StartNodes
{
    const int32_t *nodes;
    size_t count;
};

template <bool kPoints>
class NetworkView
{
public:
    NetworkView(const Graph &graph, const RuleTable &rules, const PointOverlay *overlay = nullptr)
        : graph(graph),
          rules(rules),
          overlay(overlay)
    {
    }

    const Graph &graph;
    const RuleTable &rules;
    const PointOverlay *overlay;
    /* The request's u-turn rule. */
    const trsp_u_turns uTurns = trsp_engine::uTurnsRequested();
    const double uTurnCost = trsp_engine::uTurnCostRequested();

    int32_t edgeCount() const { return kPoints ? overlay->edgeCount() : graph.edgeCount(); }
    bool isPiece(int32_t edgeIndex) const { return kPoints && edgeIndex >= graph.edgeCount(); }
    const GraphEdgeInfo &edge(int32_t edgeIndex) const
    {
        return isPiece(edgeIndex) ? overlay->piece(edgeIndex) : graph.edge(edgeIndex);
    }
    /* A piece reads as the edge it lies on. */
    int32_t chainSymbol(int32_t edgeIndex) const
    {
        return isPiece(edgeIndex) ? overlay->pieceEdge(edgeIndex) : edgeIndex;
    }
    int32_t blockOf(int32_t edgeIndex) const { return rules.blockOf(chainSymbol(edgeIndex)); }
    bool isLongRuleHead(int32_t edgeIndex) const
    {
        return !isPiece(edgeIndex) && rules.isLongRuleHead(edgeIndex);
    }
    uint32_t runOf(int32_t node) const
    {
        if (kPoints && node >= graph.nodeCount())
            return static_cast<uint32_t>(overlay->runStart(node));
        return static_cast<uint32_t>(graph.runStart(node));
    }
    int32_t nodeIdOf(int32_t node) const { return graph.nodeIdOf(node); }
    uint32_t runLimit() const
    {
        return kPoints ? overlay->runLimit() : static_cast<uint32_t>(graph.successorCount());
    }

    /* Fresh state records and queue for a search over this view. */
    void prepareSearch(SearchState &search) const;
    /* The same for a search with GuidedStates: sparse records, the monotone queue. */
    void prepareGuidedSearch(SearchState &search) const;
    /* Seeds from startNode, then pops and expands until goal(state,
     * runStart) returns true for a popped state (true is returned) or the
     * queue is empty (false); with the plain or the exact via-chain
     * search, as the rules ask, and the queue their costs allow. */
    template <class Goal>
    bool runAnySearch(SearchState &search, StartNodes starts, Goal &goal) const
    {
        DenseStates states(search);
        return runWith(search, states, starts, goal);
    }
    template <class Goal>
    bool runAnySearch(SearchState &search, int32_t startNode, Goal &goal) const
    {
        return runAnySearch(search, StartNodes{&startNode, 1}, goal);
    }
    /* runAnySearch with the records and keys of `states`
     * (state_access.h), the search prepared for them. */
    template <class States, class Goal>
    bool runWith(SearchState &search, States &states, StartNodes starts, Goal &goal) const;
    /* Appends the rows from the start to `state` to search.pathElements;
     * false when the predecessors form a cycle. */
    bool construct_path(SearchState &search, int32_t state) const;

private:
    /* kFeatures: the request turns back (u-turns) or tracks origins; the
     * searches that do neither compile without a look at either. */
    template <class Queue, class Goal, bool kChains, bool kFeatures, class States>
    bool runSearch(SearchState &search, Queue &open, States &states, StartNodes starts, Goal &goal) const;
    /* runSearch on the monotone queue when the keys allow it, else on the
     * heap. */
    template <class Goal, bool kChains, bool kFeatures, class States>
    bool runOnQueue(SearchState &search, States &states, StartNodes starts, Goal &goal) const
    {
        if constexpr (States::kMonotoneKeys)
            if (!rules.hasNegativeCost())
                return runSearch<MonotoneQueue, Goal, kChains, kFeatures>(search, search.monotoneQueue, states,
                                                                          starts, goal);
        return runSearch<SearchQueue, Goal, kChains, kFeatures>(search, search.queue, states, starts, goal);
    }
    using ChainGoal = std::function<bool(int32_t, uint32_t)>;
    template <class States>
    bool runChainSearch(SearchState &search, States &states, StartNodes starts, const ChainGoal &goal) const;
    template <class Queue, bool kFeatures, class States>
    void explore(SearchState &search, Queue &open, States &states, uint32_t reached, int32_t state) const;
    template <class Queue, bool kFeatures, class States>
    void exploreChains(SearchState &search, Queue &open, States &states, uint32_t reached,
                       int32_t state) const;
    bool usesFeatures(const SearchState &search) const
    {
        return search.tracksOrigins || uTurns != TRSP_U_TURNS_NEVER;
    }

    /* Calls visit(successor, false) for the open successors of a traversal
     * of `current` that reached `reached`: its run, then what the overlay
     * adds to it; then visit(u-turn, true) when the request's rule lets
     * the route turn back onto `current`. */
    template <bool kFeatures, class Visit>
    void forEachStep(uint32_t reached, int32_t current, Visit visit) const
    {
        auto plain = [&visit](const Successor &candidate) { visit(candidate, false); };
        if (!kFeatures || uTurns == TRSP_U_TURNS_NEVER)
        {
            forEachRunPart(reached, current,
                           [&](const Successor *run) { forEachOpenSuccessor(run, current, plain); });
            return;
        }
        /* The u-turn is the entry of `current` in the run it reached,
         * which forEachOpenSuccessor leaves out.  A loop has none: its
         * list does not hold the loop itself. */
        const Successor *uTurn = nullptr;
        bool moved = false;
        forEachRunPart(reached, current, [&](const Successor *run) {
            for (; run->state != kRunEndState; ++run)
            {
                if (!(run->stepCost >= 0))
                    continue;
                if ((run->state >> 1) == current)
                    uTurn = run;
                else
                {
                    moved = true;
                    visit(*run, false);
                }
            }
        });
        if (uTurn != nullptr && (uTurns == TRSP_U_TURNS_EVERYWHERE || !moved))
            visit(*uTurn, true);
    }
    /* Calls part(run) for the run a traversal of `current` reached and,
     * with points, for the overlay's extras there. */
    template <class Part>
    void forEachRunPart(uint32_t reached, int32_t current, Part part) const
    {
        const uint32_t runStart = reached & kReachedRunMask;
        if (kPoints && !(reached & kLoopEdgeFlag) && overlay->ownsRun(runStart))
        {
            part(overlay->run(runStart));
            return;
        }
        part(graph.successorsOf(reached, current));
        if constexpr (kPoints)
            if (const Successor *extra = overlay->extrasAt(runStart))
                part(extra);
    }
    /* Calls seed(successor) for every open traversal that leaves the node,
     * in run order. */
    template <class Seed>
    void forEachSeed(int32_t startNode, Seed seed) const;

    /* A rule "enter T right after the start edge" also prices entering T
     * right after a start piece. */
    bool leavesStartPieceFor(const Rule &rule, int32_t edgeIndex) const
    {
        return kPoints && rule.precedenceLength == 1 && overlay->isStartPiece(edgeIndex) &&
            rule.precedenceList[0] == overlay->pieceEdge(edgeIndex);
    }
    template <class States>
    double restrictionCost(int32_t ruleBlock, int32_t state, const States &states) const;
    double shortRuleCost(int32_t ruleBlock, int32_t edgeIndex) const;
    int32_t plainProgress(int32_t edgeIndex, uint32_t reached) const;
};

template <bool kPoints>
template <class Seed>
void NetworkView<kPoints>::forEachSeed(int32_t startNode, Seed seed) const
{
    auto seedRun = [&](const Successor *entry) {
        for (; entry->state != kRunEndState; ++entry)
            if (entry->stepCost >= 0)
                seed(*entry);
    };
    if (kPoints && startNode >= graph.nodeCount())
    {
        seedRun(overlay->run(runOf(startNode)));
        return;
    }
    seedRun(&graph.successor(graph.runStart(startNode)));
    if constexpr (kPoints)
        if (const Successor *extra = overlay->extrasAt(runOf(startNode)))
            seedRun(extra);
}

template <bool kPoints>
template <class Queue, class Goal, bool kChains, bool kFeatures, class States>
bool NetworkView<kPoints>::runSearch(SearchState &search, Queue &open, States &states, StartNodes starts,
                                     Goal &goal) const
{
    /* Seeds: every traversal that leaves a start node, at its own cost; a
     * traversal that leaves two starts belongs to the first, unless the
     * later one's is cheaper. */
    for (size_t k = 0; k < starts.count; ++k)
        forEachSeed(starts.nodes[k], [&](const Successor &seed) {
            auto &record = states.reach(seed.state);
            if (k != 0 && !(seed.stepCost < record.cost))
                return;
            record.cost = seed.stepCost;
            record.parent = -1;
            if (kFeatures && search.tracksOrigins)
                search.setOrigin(seed.state, static_cast<int32_t>(k));
            states.push(open, record, seed.state, seed.reached);
        });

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
            states.template prefetch<kChains>(next->state);
            const uint32_t nextRun = next->reached & kReachedRunMask;
            if (!kPoints || nextRun < graph.successorCount())
                __builtin_prefetch(&graph.successor(static_cast<int32_t>(nextRun)));
        }
        const int32_t state = top.state;
        if (!states.template isCurrent<kChains>(top) && (kChains || !isLongRuleHead(state >> 1)))
            continue;
        if (goal(state, top.reached & kReachedRunMask))
            return true;
        if constexpr (kChains)
            exploreChains<Queue, kFeatures>(search, open, states, top.reached, state);
        else
            explore<Queue, kFeatures>(search, open, states, top.reached, state);
    }
    return false;
}

template <bool kPoints>
template <class States, class Goal>
bool NetworkView<kPoints>::runWith(SearchState &search, States &states, StartNodes starts, Goal &goal) const
{
    if (rules.searchesChains())
    {
        /* The chain search's loops are made in chain_search.cpp, so that
         * the plain loops here are compiled (and inlined) on their own. */
        const ChainGoal erased(goal);
        return runChainSearch(search, states, starts, erased);
    }
    if (usesFeatures(search))
        return runOnQueue<Goal, false, true>(search, states, starts, goal);
    return runOnQueue<Goal, false, false>(search, states, starts, goal);
}

template <bool kPoints>
template <class Queue, bool kFeatures, class States>
void NetworkView<kPoints>::explore(SearchState &search, Queue &open, States &states, uint32_t reached,
                                   int32_t state) const
{
    const int32_t current = state >> 1;
    const double currentCost = states.template costOf<false>(state);
    forEachStep<kFeatures>(reached, current, [&](const Successor &candidate, bool uTurn) {
        const int32_t next = candidate.state;
        const double extra = (candidate.reached & kRuledEdgeFlag)
            ? restrictionCost(blockOf(next >> 1), state, states)
            : 0.0;
        double cost = (candidate.stepCost + currentCost) + extra;
        if (kFeatures && uTurn)
            cost += uTurnCost;
        auto &record = states.reach(next);
        if (cost < record.cost || (kFeatures && search.takesEqualFrom(state, next, cost, record.cost)))
        {
            record.cost = cost;
            record.parent = state;
            if (kFeatures && search.tracksOrigins)
                search.setOrigin(next, search.originOf(state));
            states.push(open, record, next, candidate.reached);
        }
    });
}

/* The walk follows the predecessor states of the running search: the
 * nearest precedence element must be the edge being left, the next one the
 * edge before it, and so on; a chain that ends (-1) early does not match. */
template <bool kPoints>
template <class States>
inline double NetworkView<kPoints>::restrictionCost(int32_t ruleBlock, int32_t state, const States &states) const
{
    double total = 0.0;
    for (const Rule *rule = rules.blockBegin(ruleBlock), *end = rules.blockEnd(ruleBlock); rule != end;
         ++rule)
    {
        int32_t s = state;
        bool matches = true;
        for (int32_t j = 0; j < rule->precedenceLength; ++j)
        {
            if (s < 0 || (s >> 1) != rule->precedenceList[j])
            {
                matches = false;
                break;
            }
            s = states.parentOf(s);
        }
        if (matches || leavesStartPieceFor(*rule, state >> 1))
            total += rule->cost;
    }
    return total;
}

#endif /* TRSP_NETWORK_VIEW_H */
