/*
 * chain_states.cpp
 *
 * The lookup of extra states by (traversal, progress): an open-addressing
 * table kept at most half full.
 */
#include "rules/chain_states.h"

#include <climits>
#include <new>

#include "memory/pair_table.h"

void ChainStates::reset(int32_t firstStateNumber)
{
    first = firstStateNumber;
    traversals.clear();
    progresses.clear();
    costs.clear();
    parents.clear();
    keys.assign(256, 0);
    values.assign(256, -1);
}

void ChainStates::release()
{
    trsp_engine::EngineVector<int32_t>().swap(traversals);
    trsp_engine::EngineVector<int32_t>().swap(progresses);
    trsp_engine::EngineVector<double>().swap(costs);
    trsp_engine::EngineVector<int32_t>().swap(parents);
    trsp_engine::EngineVector<uint64_t>().swap(keys);
    trsp_engine::EngineVector<int32_t>().swap(values);
}

void ChainStates::grow()
{
    const size_t capacity = 2 * keys.size();
    keys.assign(capacity, 0);
    values.assign(capacity, -1);
    const size_t mask = capacity - 1;
    for (size_t k = 0; k < traversals.size(); ++k)
    {
        const uint64_t key = packedPairKey(traversals[k], progresses[k]);
        size_t slot = pairTableSlot(key, mask);
        while (keys[slot] != 0)
            slot = (slot + 1) & mask;
        keys[slot] = key;
        values[slot] = first + static_cast<int32_t>(k);
    }
}

int32_t ChainStates::stateOf(int32_t traversal, int32_t progress, double unreachedCost)
{
    const uint64_t key = packedPairKey(traversal, progress);
    size_t mask = keys.size() - 1;
    size_t slot = pairTableSlot(key, mask);
    for (; keys[slot] != 0; slot = (slot + 1) & mask)
        if (keys[slot] == key)
            return values[slot];

    /* State numbers are int32_t, with INT32_MAX reserved as a marker. */
    if (traversals.size() >= static_cast<size_t>(INT32_MAX - 1 - first))
        throw std::bad_alloc();
    const int32_t state = first + static_cast<int32_t>(traversals.size());
    traversals.push_back(traversal);
    progresses.push_back(progress);
    costs.push_back(unreachedCost);
    parents.push_back(-1);
    if (2 * traversals.size() > keys.size())
    {
        grow();
        return state;
    }
    keys[slot] = key;
    values[slot] = state;
    return state;
}
