/*
 * sparse_records.h
 *
 * The records of the plain states one search reaches, for a search that
 * touches a small part of a large network (one guided by landmarks): a
 * pair table finds a state's record, and the records lie in the order
 * they were first reached.  Nothing is sized or filled per edge of the
 * network, so a search costs what it touches.
 */
#ifndef TRSP_SPARSE_RECORDS_H
#define TRSP_SPARSE_RECORDS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "memory/large_allocation.h"
#include "memory/pair_table.h"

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
    void reset()
    {
        indexOf.clear();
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
        const int32_t index = indexOf.findOrInsert(0, state, [&] {
            records.push_back(SparseRecord{unreachedCost, -1, std::numeric_limits<float>::quiet_NaN()});
            return static_cast<int32_t>(records.size() - 1);
        });
        return records[static_cast<size_t>(index)];
    }
    /* nullptr for a state never reached. */
    const SparseRecord *find(int32_t state) const
    {
        const int32_t *index = indexOf.find(0, state);
        return index != nullptr ? &records[static_cast<size_t>(*index)] : nullptr;
    }

private:
    /* (0, state) -> index in records: the state in the low word, which the
     * table's hash spreads best */
    PairTable<int32_t> indexOf;
    trsp_engine::EngineVector<SparseRecord> records;
};

#endif /* TRSP_SPARSE_RECORDS_H */
