/*
 * id_mapper.h
 *
 * Sparse 32-bit ids to dense indices.  Ids that come from a database are
 * usually close to dense (serials, or vertex ids renumbered from 0), so a
 * direct table indexed by id - smallest is the common case; widely spread
 * ids fall back to a sorted array searched by bisection.
 */
#ifndef TRSP_ID_MAPPER_H
#define TRSP_ID_MAPPER_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "memory/array_view.h"
#include "memory/large_allocation.h"

/* A direct table is used while it has at most this many slots per id plus
 * a small constant; wider id ranges use the sorted form. */
constexpr uint64_t kDirectSlotsPerId = 4;
constexpr uint64_t kDirectSlack = 1024;

inline bool useDirectTable(int64_t minId, int64_t maxId, uint64_t idCount)
{
    return static_cast<uint64_t>(maxId - minId) + 1 <= kDirectSlotsPerId * idCount + kDirectSlack;
}

/* Maps ids to values; find() answers -1 for an id that was never set.
 * Lookups read `read`, which views the arrays built here or those of a
 * network image (attach). */
class IdMapper
{
public:
    using IdValue = std::pair<int32_t, int32_t>;
    struct Arrays
    {
        bool sorted = false;
        int32_t base = 0;
        ArrayView<int32_t> table;
        ArrayView<IdValue> sortedPairs;
    };

    void initDirect(int32_t minId, int32_t maxId)
    {
        base = minId;
        table.assign(static_cast<size_t>(static_cast<int64_t>(maxId) - minId + 1), -1);
        publish(false);
    }
    /* The slot of an id inside the direct table's range. */
    int32_t &directSlot(int32_t id) { return table[static_cast<size_t>(static_cast<int64_t>(id) - base)]; }

    /* pairs: (id, value), sorted by id, ids unique. */
    void initSorted(trsp_engine::EngineVector<IdValue> &&pairs)
    {
        sortedPairs = std::move(pairs);
        table.clear();
        table.shrink_to_fit();
        publish(true);
    }

    /* Replaces every value v that was set by newValue[v]. */
    void renumberValues(const int32_t *newValue)
    {
        for (int32_t &value : table)
            if (value >= 0)
                value = newValue[value];
        for (auto &pair : sortedPairs)
            pair.second = newValue[pair.second];
    }

    int32_t find(int32_t id) const
    {
        if (!read.sorted)
        {
            int64_t slot = static_cast<int64_t>(id) - read.base;
            if (slot < 0 || static_cast<uint64_t>(slot) >= read.table.size())
                return -1;
            return read.table[static_cast<size_t>(slot)];
        }
        const auto pair = std::lower_bound(read.sortedPairs.begin(), read.sortedPairs.end(), id,
                                           [](const IdValue &p, int32_t key) { return p.first < key; });
        return (pair != read.sortedPairs.end() && pair->first == id) ? pair->second : -1;
    }

    const Arrays &arrays() const { return read; }
    /* Reads `arrays` (which must outlive this) from now on. */
    void attach(const Arrays &arrays) { read = arrays; }

private:
    void publish(bool sortedForm)
    {
        read = Arrays{sortedForm, base, viewOf(table), viewOf(sortedPairs)};
    }

    int32_t base = 0;
    trsp_engine::EngineVector<int32_t> table;
    trsp_engine::EngineVector<IdValue> sortedPairs;
    Arrays read;
};

/* Node ids <-> dense node indices.  In the direct form the dense index is
 * id - smallest id (some indices then name no node); in the sorted form it
 * is the id's rank. */
class NodeNumbering
{
public:
    struct Arrays
    {
        bool sorted = false;
        int32_t base = 0;
        int32_t count = 0;
        ArrayView<int32_t> sortedIds;
    };

    void initDirect(int32_t minId, int32_t maxId)
    {
        sortedIds.clear();
        read = Arrays{false, minId, static_cast<int32_t>(static_cast<int64_t>(maxId) - minId + 1), {}};
    }
    void initSorted(trsp_engine::EngineVector<int32_t> &&uniqueSortedIds)
    {
        sortedIds = std::move(uniqueSortedIds);
        read = Arrays{true, 0, static_cast<int32_t>(sortedIds.size()), viewOf(sortedIds)};
    }

    int32_t size() const { return read.count; }

    int32_t find(int32_t id) const
    {
        if (!read.sorted)
        {
            int64_t dense = static_cast<int64_t>(id) - read.base;
            return (dense >= 0 && dense < read.count) ? static_cast<int32_t>(dense) : -1;
        }
        const auto rank = std::lower_bound(read.sortedIds.begin(), read.sortedIds.end(), id);
        return (rank != read.sortedIds.end() && *rank == id) ? static_cast<int32_t>(rank - read.sortedIds.begin())
                                                             : -1;
    }

    int32_t idOf(int32_t dense) const
    {
        return read.sorted ? read.sortedIds[static_cast<size_t>(dense)]
                           : static_cast<int32_t>(static_cast<int64_t>(dense) + read.base);
    }

    const Arrays &arrays() const { return read; }
    /* Reads `arrays` (which must outlive this) from now on. */
    void attach(const Arrays &arrays) { read = arrays; }

private:
    trsp_engine::EngineVector<int32_t> sortedIds;
    Arrays read;
};

#endif /* TRSP_ID_MAPPER_H */
