/*
 * chain_states.h
 *
 * The extra search states of the exact via-chain search.  A state there is
 * a traversal together with the route's progress along the rule chains (a
 * node of the via-chain automaton).  Each traversal's usual progress is
 * served by its plain state (2 * edgeIndex + forward); a traversal reached
 * with any other progress gets a state of its own here, numbered from
 * `firstState` on in the order they are first reached.  Only traversals of
 * edges on a chain ever get one, and only when the search reaches them.
 */
#ifndef TRSP_CHAIN_STATES_H
#define TRSP_CHAIN_STATES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory/large_allocation.h"
#include "memory/pair_table.h"

class ChainStates
{
public:
    void reset(int32_t firstStateNumber);
    void release();

    size_t size() const { return traversals.size(); }

    /* The state of `traversal` with `progress`, made when it is first
     * asked for (cost unreached, no parent). */
    int32_t stateOf(int32_t traversal, int32_t progress, double unreachedCost);

    int32_t traversal(int32_t state) const { return traversals[index(state)]; }
    int32_t progress(int32_t state) const { return progresses[index(state)]; }
    double &cost(int32_t state) { return costs[index(state)]; }
    double cost(int32_t state) const { return costs[index(state)]; }
    int32_t &parent(int32_t state) { return parents[index(state)]; }
    int32_t parent(int32_t state) const { return parents[index(state)]; }

private:
    size_t index(int32_t state) const { return static_cast<size_t>(state - first); }

    int32_t first = 0;
    trsp_engine::EngineVector<int32_t> traversals;
    trsp_engine::EngineVector<int32_t> progresses;
    trsp_engine::EngineVector<double> costs;
    trsp_engine::EngineVector<int32_t> parents;
    PairTable<int32_t> stateTable; /* (traversal, progress) -> state */
};

#endif /* TRSP_CHAIN_STATES_H */
