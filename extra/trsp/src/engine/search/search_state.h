/*
 * search_state.h
 *
 * What one search writes: its state records, its queue and the rows of the
 * path being assembled.  Kept apart from the graph, the rules and a
 * request's points, which a search only reads, so that several searches
 * can run over one network at once, each with a state of its own.
 */
#ifndef TRSP_SEARCH_STATE_H
#define TRSP_SEARCH_STATE_H

#include <cstddef>
#include <climits>
#include <cstdint>
#include <limits>

#include "engine_hooks.h"
#include "memory/flat_array.h"
#include "rules/chain_states.h"
#include "search/monotone_queue.h"
#include "search/search_queue.h"
#include "search/sparse_records.h"
#include "search/lazy_array.h"
#include "trsp_boundary.h"

/* The running search's record of one state: the lowest cost found so far
 * for a route ending with this traversal, and the state before it (-1 at a
 * seed).  Kept together because an improvement writes both, and packed
 * into 12 bytes: there are two per edge, and the search's speed on large
 * networks follows the bytes it pulls from memory.  x86-64 and AArch64
 * read an unaligned double at full speed unless it straddles a cache line
 * (one record in sixteen). */
struct __attribute__((packed)) StateRecord
{
    double cost;
    int32_t parent;
};
static_assert(sizeof(StateRecord) == 12, "a state record is 12 bytes");

constexpr double kUnreachedCost = 1e15;

struct SearchState
{
    FlatArray<StateRecord> stateRecords;
    /* A search guided by landmarks keeps the records of its plain states
     * here instead, only for the states it reaches (sparseRecords true). */
    SparseRecords reachedRecords;
    bool sparseRecords = false;
    /* The guided search's lower bounds by the run start of their node
     * (NaN: not yet worked out): a node is reached by several traversals,
     * and its bound costs two rows of landmark costs and the edge record
     * that names the node, all far apart in memory. */
    LazyArray<float> nodeBounds{std::numeric_limits<float>::quiet_NaN()};
    /* Plain states are numbered below this (2 * edges), chain states from
     * it on. */
    size_t plainStateCount = 0;
    /* With exact via chains: the states beyond the plain ones. */
    ChainStates chainStates;
    SearchQueue queue;
    MonotoneQueue monotoneQueue;
    trsp_engine::EngineVector<path_element> pathElements;
    /* A search from several starts can tell which start each state's
     * route comes from: its origin, the start's index. */
    bool tracksOrigins = false;
    trsp_engine::EngineVector<int32_t> origins;      /* by plain state */
    trsp_engine::EngineVector<int32_t> chainOrigins; /* by chain state - first chain state */

    void release()
    {
        stateRecords.release();
        reachedRecords.release();
        nodeBounds.release();
        chainStates.release();
        queue.release();
        monotoneQueue.release();
    }

    bool isPlainState(int32_t state) const { return static_cast<size_t>(state) < plainStateCount; }
    /* Every state that can have a record: a bound on the length of a route. */
    size_t stateCount() const { return plainStateCount + chainStates.size(); }
    double stateCost(int32_t state) const
    {
        if (!isPlainState(state))
            return chainStates.cost(state);
        if (!sparseRecords)
            return stateRecords[static_cast<size_t>(state)].cost;
        const SparseRecord *record = reachedRecords.find(state);
        return record != nullptr ? record->cost : kUnreachedCost;
    }
    int32_t stateParent(int32_t state) const
    {
        if (!isPlainState(state))
            return chainStates.parent(state);
        if (!sparseRecords)
            return stateRecords[static_cast<size_t>(state)].parent;
        const SparseRecord *record = reachedRecords.find(state);
        return record != nullptr ? record->parent : -1;
    }
    int32_t traversalOf(int32_t state) const
    {
        return isPlainState(state) ? state : chainStates.traversal(state);
    }

    int32_t originOf(int32_t state) const
    {
        if (isPlainState(state))
            return origins[static_cast<size_t>(state)];
        const size_t k = static_cast<size_t>(state) - plainStateCount;
        return k < chainOrigins.size() ? chainOrigins[k] : INT32_MAX;
    }
    void setOrigin(int32_t state, int32_t origin)
    {
        if (isPlainState(state))
        {
            origins[static_cast<size_t>(state)] = origin;
            return;
        }
        const size_t k = static_cast<size_t>(state) - plainStateCount;
        if (k >= chainOrigins.size())
            chainOrigins.resize(k + 1, INT32_MAX);
        chainOrigins[k] = origin;
    }
    /* Whether a route from `from` that reaches `to` at the cost it already
     * has takes it over: only when tracking origins, for an earlier start,
     * so that equal costs go to the earlier start. */
    bool takesEqualFrom(int32_t from, int32_t to, double cost, double recorded) const
    {
        return tracksOrigins && cost == recorded && originOf(from) < originOf(to);
    }
};

#endif /* TRSP_SEARCH_STATE_H */
