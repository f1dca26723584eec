/*
 * pair_table.h
 *
 * Keys and slots of the small open-addressing tables that map a pair of
 * 32-bit numbers to a value (the automaton's children, the chain states).
 * A key is the pair packed into 64 bits plus one, so 0 marks a free slot.
 */
#ifndef TRSP_PAIR_TABLE_H
#define TRSP_PAIR_TABLE_H

#include <cstddef>
#include <cstdint>

inline uint64_t packedPairKey(int32_t first, int32_t second)
{
    return ((static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) | static_cast<uint32_t>(second)) + 1;
}

/* The first slot to probe in a table of mask + 1 slots (a power of two). */
inline size_t pairTableSlot(uint64_t key, size_t mask)
{
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

#endif /* TRSP_PAIR_TABLE_H */
