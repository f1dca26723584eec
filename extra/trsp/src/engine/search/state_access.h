/*
 * state_access.h
 *
 * How the search loop (network_view.h) reads and writes the records of
 * its states and keys its queue entries, one class per kind of search, so
 * that one loop serves both:
 *
 *   DenseStates   the plain search: every traversal has a record in
 *                 SearchState::stateRecords, filled at the start; an
 *                 entry's key is its cost.
 *   GuidedStates  the search towards one target guided by landmarks
 *                 (landmark_search.h): records only for the states it
 *                 reaches (SparseRecords); an entry's key is its cost plus
 *                 a lower bound on the cost from the node its traversal
 *                 reaches to the target.
 *
 * Chain states keep their records in SearchState::chainStates either way.
 * An entry is current while its key is the one its state's record gives;
 * the loop skips the others.
 */
#ifndef TRSP_STATE_ACCESS_H
#define TRSP_STATE_ACCESS_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graph/graph.h"
#include "search/landmarks.h"
#include "search/search_state.h"

class DenseStates
{
public:
    /* Keys never fall below the key taken off last (unless a rule cost
     * is negative), so the search may use the monotone queue. */
    static constexpr bool kMonotoneKeys = true;

    /* The records' address is taken once: the search never resizes them,
     * and a pointer held by value need not be loaded again after every
     * store the loop makes. */
    explicit DenseStates(SearchState &search) : search(search), records(search.stateRecords.data()) {}

    /* A plain state's record, reached or not. */
    StateRecord &reach(int32_t state) { return records[static_cast<size_t>(state)]; }
    /* A reached plain state's predecessor. */
    int32_t parentOf(int32_t state) const { return records[static_cast<size_t>(state)].parent; }
    template <bool kChains>
    double costOf(int32_t state) const
    {
        return kChains ? search.stateCost(state) : records[static_cast<size_t>(state)].cost;
    }

    template <class Queue>
    void push(Queue &open, const StateRecord &record, int32_t state, uint32_t reached)
    {
        open.push(record.cost, state, reached);
    }
    template <class Queue>
    void pushChainState(Queue &open, double cost, int32_t state, int32_t, uint32_t reached)
    {
        open.push(cost, state, reached);
    }
    template <bool kChains>
    bool isCurrent(const QueueEntry &entry) const
    {
        return !(entry.cost > costOf<kChains>(entry.state));
    }
    template <bool kChains>
    void prefetch(int32_t state) const
    {
        if (!kChains || search.isPlainState(state))
            __builtin_prefetch(&records[static_cast<size_t>(state)]);
    }

private:
    SearchState &search;
    StateRecord *const records;
};

class GuidedStates
{
public:
    /* Near-consistent float bounds can key an entry a little below the
     * one taken off last, which the monotone queue takes as equal to it
     * (see the order below). */
    static constexpr bool kMonotoneKeys = true;

    GuidedStates(SearchState &search, const Graph &graph, LandmarkView landmarks, int32_t targetNode)
        : search(search),
          records(search.reachedRecords),
          graph(graph),
          landmarks(landmarks),
          targetNode(targetNode)
    {
    }

    SparseRecord &reach(int32_t state) { return records.reach(state, kUnreachedCost); }
    int32_t parentOf(int32_t state) const { return records.find(state)->parent; }
    template <bool kChains>
    double costOf(int32_t state) const
    {
        return search.isPlainState(state) ? records.find(state)->cost : search.chainStates.cost(state);
    }

    /* States from whose node no walk leads to the target are not queued:
     * no route through them reaches it. */
    template <class Queue>
    void push(Queue &open, SparseRecord &record, int32_t state, uint32_t reached)
    {
        if (std::isnan(record.remaining))
            record.remaining = boundAt(reached, state);
        const double key = keyOf(record.cost, record.remaining);
        if (key < kNoRoute)
            open.push(key, state, reached);
    }
    template <class Queue>
    void pushChainState(Queue &open, double cost, int32_t state, int32_t traversal, uint32_t reached)
    {
        const double key = keyOf(cost, boundAt(reached, traversal));
        if (key < kNoRoute)
            open.push(key, state, reached);
    }
    template <bool kChains>
    bool isCurrent(const QueueEntry &entry) const
    {
        if (!search.isPlainState(entry.state))
            return !(entry.cost > keyOf(search.chainStates.cost(entry.state),
                                        search.nodeBounds[entry.reached & kReachedRunMask]));
        const SparseRecord &record = *records.find(entry.state);
        return !(entry.cost > keyOf(record.cost, record.remaining));
    }
    template <bool kChains>
    void prefetch(int32_t) const
    {
    }

private:
    /*
     * Why the first pop of the target is a least-cost route.  The search
     * re-opens a state whose cost improves after it was expanded (an
     * improvement is always recorded and queued), so with an admissible
     * bound the classic argument holds: while the target's entry of a
     * higher cost waits, a state of a least-cost route with its final cost
     * is queued with a key at most that least cost, and comes first.  The
     * monotone queue orders by each key raised to the last key taken off
     * when it was pushed; so far all keys taken off were at most the
     * least cost C, so the raised key of that state is at most C too,
     * while the target's raised key is at least its own cost, above C.
     *
     * Admissible up to rounding: the search's costs are double sums in
     * route order, the landmark costs double sums in another order, so
     * the two may differ in their last bits where the float rounding of
     * the bound leaves no room (costs that are floats exactly).  The key
     * therefore gives back 2^-30 of itself from the bound, far more than
     * the rounding of any sum of fewer than millions of steps, and never
     * falls below the cost.
     */
    static double keyOf(double cost, float remaining)
    {
        const double key = cost + remaining;
        return key - std::min(static_cast<double>(remaining), key * 0x1p-30);
    }

    /* The bound from the node a traversal reaches (`reached`, the run
     * start it carries, names the node), rounded down to a float as
     * records keep it; worked out once per node and search. */
    float boundAt(uint32_t reached, int32_t traversal)
    {
        const size_t run = reached & kReachedRunMask;
        float bound = search.nodeBounds[run];
        if (std::isnan(bound))
        {
            bound = boundAfter(traversal);
            search.nodeBounds.set(run, bound);
        }
        return bound;
    }
    float boundAfter(int32_t traversal) const
    {
        const GraphEdgeInfo &edge = graph.edge(traversal >> 1);
        const int32_t node = (traversal & 1) ? edge.endNode : edge.startNode;
        return floatAtOrBelow(landmarks.lowerBound(node, targetNode));
    }

    SearchState &search;
    SparseRecords &records;
    const Graph &graph;
    const LandmarkView landmarks;
    const int32_t targetNode;
};

#endif /* TRSP_STATE_ACCESS_H */
