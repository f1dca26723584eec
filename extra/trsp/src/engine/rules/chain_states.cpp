/*
 * chain_states.cpp
 *
 * The extra states, found by (traversal, progress) in a pair table.
 */
#include "rules/chain_states.h"

#include <climits>
#include <new>

/* Enough for a search that follows a few chains without growing. */
static constexpr size_t kInitialTableSlots = 256;

void ChainStates::reset(int32_t firstStateNumber)
{
    first = firstStateNumber;
    traversals.clear();
    progresses.clear();
    costs.clear();
    parents.clear();
    stateTable.reset(kInitialTableSlots);
}

void ChainStates::release()
{
    trsp_engine::EngineVector<int32_t>().swap(traversals);
    trsp_engine::EngineVector<int32_t>().swap(progresses);
    trsp_engine::EngineVector<double>().swap(costs);
    trsp_engine::EngineVector<int32_t>().swap(parents);
    stateTable.release();
}

int32_t ChainStates::stateOf(int32_t traversal, int32_t progress, double unreachedCost)
{
    return stateTable.findOrInsert(traversal, progress, [&] {
        /* State numbers are int32_t, with INT32_MAX reserved as a marker. */
        if (traversals.size() >= static_cast<size_t>(INT32_MAX - 1 - first))
            throw std::bad_alloc();
        const int32_t state = first + static_cast<int32_t>(traversals.size());
        traversals.push_back(traversal);
        progresses.push_back(progress);
        costs.push_back(unreachedCost);
        parents.push_back(-1);
        return state;
    });
}
