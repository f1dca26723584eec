/*
 * lazy_array.h
 *
 * An array by state or by run for a search that touches a small part of
 * a large network (one guided by landmarks): each look-up is one read at a
 * place the graph's locality order keeps near its neighbours' (a hash
 * table of the touched entries alone is smaller, but nearly every probe
 * of it misses the cache), and yet the array is never filled whole.  It
 * is blanked in blocks of kBlockEntries, each the first time a search
 * writes into it: a block whose stamp is not the search's holds blanks,
 * whatever its memory says.  A new search takes the next stamp, so it
 * costs what it touches, and so does a fresh array, whose untouched pages
 * are never faulted in.
 */
#ifndef TRSP_LAZY_ARRAY_H
#define TRSP_LAZY_ARRAY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "memory/flat_array.h"
#include "memory/large_allocation.h"

template <class Value>
class LazyArray
{
    static_assert(std::is_trivial<Value>::value, "LazyArray holds trivial values only");

public:
    static constexpr size_t kBlockBits = 10;
    static constexpr size_t kBlockEntries = size_t{1} << kBlockBits;

    explicit LazyArray(Value blank) : blank(blank) {}

    /* Every entry blank, `size` of them. */
    void reset(size_t size)
    {
        if (values.size() != size)
        {
            values.reset(size, false);
            stamps.assign((size + kBlockEntries - 1) >> kBlockBits, 0);
            stamp = 0;
        }
        if (++stamp == 0)
        {
            std::fill(stamps.begin(), stamps.end(), 0);
            stamp = 1;
        }
    }
    void release()
    {
        values.release();
        trsp_engine::EngineVector<uint32_t>().swap(stamps);
    }

    Value operator[](size_t index) const
    {
        return stamps[index >> kBlockBits] == stamp ? values[index] : blank;
    }
    void set(size_t index, Value value)
    {
        uint32_t &blockStamp = stamps[index >> kBlockBits];
        if (blockStamp != stamp)
        {
            const size_t first = index & ~(kBlockEntries - 1);
            std::fill(values.begin() + first, values.begin() + std::min(first + kBlockEntries, values.size()),
                      blank);
            blockStamp = stamp;
        }
        values[index] = value;
    }

private:
    Value blank;
    FlatArray<Value> values;
    trsp_engine::EngineVector<uint32_t> stamps; /* by block */
    uint32_t stamp = 0;
};

#endif /* TRSP_LAZY_ARRAY_H */
