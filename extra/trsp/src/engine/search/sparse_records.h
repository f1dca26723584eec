/*
 * sparse_records.h
 *
 * The records of the plain states one search reaches, for a search that
 * touches a small part of a large network (one guided by landmarks): the
 * records lie in the order the states were first reached, and an index by
 * state (a LazyArray, one int32 per plain state) finds them.
 */
#ifndef TRSP_SPARSE_RECORDS_H
#define TRSP_SPARSE_RECORDS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "memory/large_allocation.h"
#include "search/lazy_array.h"

/* A reached state's cost and predecessor, as in StateRecord, and the lower
 * bound on the cost from the node it reaches to the target, worked out
 * when the state is first queued (NaN until then). */
struct SparseRecord
{
    double cost;
    int32_t parent;
    float remaining;
};
static_assert(sizeof(SparseRecord) == 16, "a sparse record is 16 bytes");

class SparseRecords
{
public:
    /* Empty, for a search over `stateCount` plain states. */
    void reset(size_t stateCount)
    {
        indexOf.reset(stateCount);
        records.clear();
    }
    void release()
    {
        indexOf.release();
        trsp_engine::EngineVector<SparseRecord>().swap(records);
    }
    size_t size() const { return records.size(); }

    /* The state's record, made unreached (unreachedCost, no parent, no
     * bound yet) when first asked for. */
    SparseRecord &reach(int32_t state, double unreachedCost)
    {
        int32_t index = indexOf[static_cast<size_t>(state)];
        if (index == 0)
        {
            records.push_back(SparseRecord{unreachedCost, -1, std::numeric_limits<float>::quiet_NaN()});
            index = static_cast<int32_t>(records.size());
            indexOf.set(static_cast<size_t>(state), index);
        }
        return records[static_cast<size_t>(index) - 1];
    }
    /* nullptr for a state never reached. */
    const SparseRecord *find(int32_t state) const
    {
        const int32_t index = indexOf[static_cast<size_t>(state)];
        return index != 0 ? &records[static_cast<size_t>(index) - 1] : nullptr;
    }

private:
    /* state -> 1 + its index in records; 0: not reached */
    LazyArray<int32_t> indexOf{0};
    trsp_engine::EngineVector<SparseRecord> records;
};

#endif /* TRSP_SPARSE_RECORDS_H */
