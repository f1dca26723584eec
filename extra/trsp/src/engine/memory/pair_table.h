/*
 * pair_table.h
 *
 * PairTable: a map from a pair of 32-bit numbers to a small value, for the
 * automaton's children and the chain states, both probed per step of a
 * search.
 *
 * Open addressing with linear probing from a multiplicative hash of the
 * pair.  The table has a power-of-two number of slots and is kept at most
 * half full, so probes stay short: an insertion that would pass half
 * doubles it first (64 slots at least) and moves every entry over.
 * Entries are never removed; clear() and reset() drop them all at once.
 *
 * A key is the pair packed into 64 bits plus one, so key 0 marks a free
 * slot and a fresh table is all zeros.  The one pair that packs to 0,
 * (-1, -1), cannot be stored (both users store numbers >= 0); looking it
 * up finds nothing.  The key is kept as two 32-bit words so that a slot
 * with a 32-bit value takes 12 bytes, not 16.
 *
 * The slots are an EngineVector: they are charged to the request's memory
 * budget like every engine array.
 */
#ifndef TRSP_PAIR_TABLE_H
#define TRSP_PAIR_TABLE_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "memory/large_allocation.h"

inline uint64_t packedPairKey(int32_t first, int32_t second)
{
    return ((static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) | static_cast<uint32_t>(second)) + 1;
}

/* The first slot to probe in a table of mask + 1 slots (a power of two). */
inline size_t pairTableSlot(uint64_t key, size_t mask)
{
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

/* One slot of a table. */
template <class Value>
struct PairSlot
{
    uint32_t keyWords[2];
    Value value;

    uint64_t key() const
    {
        uint64_t key;
        std::memcpy(&key, keyWords, sizeof key);
        return key;
    }
    void store(uint64_t key, Value stored)
    {
        assert(key != 0);
        std::memcpy(keyWords, &key, sizeof key);
        value = stored;
    }
};

/* The value stored for the pair in slots[0 .. slotCount) (a power of two,
 * or none), or nullptr.  The lookup of PairTable, for a table that lives
 * in a network image as well. */
template <class Value>
const Value *findPair(const PairSlot<Value> *slots, size_t slotCount, int32_t first, int32_t second)
{
    if (slotCount == 0)
        return nullptr;
    const uint64_t key = packedPairKey(first, second);
    const size_t mask = slotCount - 1;
    for (size_t slot = pairTableSlot(key, mask);; slot = (slot + 1) & mask)
    {
        const uint64_t stored = slots[slot].key();
        if (stored == 0)
            return nullptr;
        if (stored == key)
            return &slots[slot].value;
    }
}

template <class Value>
class PairTable
{
public:
    static constexpr size_t kMinSlots = 64;

    size_t size() const { return used; }
    size_t slotCount() const { return slots.size(); }

    /* Empty with `slotCount` slots (a power of two), keeping the storage
     * when it is large enough. */
    void reset(size_t slotCount)
    {
        assert(slotCount >= kMinSlots && (slotCount & (slotCount - 1)) == 0);
        slots.assign(slotCount, Slot{});
        used = 0;
    }
    /* Empty with no slots; the storage goes at the next insertion. */
    void clear()
    {
        slots.clear();
        used = 0;
    }
    /* Empty, and the storage given back. */
    void release()
    {
        trsp_engine::EngineVector<Slot>().swap(slots);
        used = 0;
    }

    /* The value stored for the pair, or nullptr. */
    const Value *find(int32_t first, int32_t second) const
    {
        return findPair(slots.data(), slots.size(), first, second);
    }
    const PairSlot<Value> *slotData() const { return slots.data(); }

    /* The value stored for the pair; when there is none, makeValue() is
     * stored and returned.  makeValue runs before the table changes, so
     * when it throws the table is as it was. */
    template <class MakeValue>
    Value findOrInsert(int32_t first, int32_t second, MakeValue &&makeValue)
    {
        if (slots.empty())
            grow();
        const uint64_t key = packedPairKey(first, second);
        const size_t mask = slots.size() - 1;
        size_t slot = pairTableSlot(key, mask);
        for (; slots[slot].key() != 0; slot = (slot + 1) & mask)
            if (slots[slot].key() == key)
                return slots[slot].value;
        const Value value = makeValue();
        if (2 * (used + 1) > slots.size())
        {
            grow();
            slot = freeSlot(key);
        }
        slots[slot].store(key, value);
        ++used;
        return value;
    }

    /* Stores a pair that is not in the table yet. */
    void insert(int32_t first, int32_t second, Value value)
    {
        assert(find(first, second) == nullptr);
        if (2 * (used + 1) > slots.size())
            grow();
        const uint64_t key = packedPairKey(first, second);
        slots[freeSlot(key)].store(key, value);
        ++used;
    }

private:
    using Slot = PairSlot<Value>;

    size_t freeSlot(uint64_t key) const
    {
        const size_t mask = slots.size() - 1;
        size_t slot = pairTableSlot(key, mask);
        while (slots[slot].key() != 0)
            slot = (slot + 1) & mask;
        return slot;
    }

    void grow()
    {
        trsp_engine::EngineVector<Slot> old;
        old.swap(slots);
        slots.assign(std::max(kMinSlots, 2 * old.size()), Slot{});
        for (const Slot &slot : old)
            if (slot.key() != 0)
                slots[freeSlot(slot.key())] = slot;
    }

    trsp_engine::EngineVector<Slot> slots;
    size_t used = 0;
};

#endif /* TRSP_PAIR_TABLE_H */
