/*
 * flat_array.h
 *
 * A fixed-size array of trivial records that is not filled when it is
 * made: large search arrays are written before they are read, and filling
 * them first would touch every page twice.  The search reads these arrays
 * at random, so large ones get huge pages (large_allocation.h).
 */
#ifndef TRSP_FLAT_ARRAY_H
#define TRSP_FLAT_ARRAY_H

#include <cstddef>
#include <type_traits>

#include "memory/large_allocation.h"

template <class T>
class FlatArray
{
    static_assert(std::is_trivial<T>::value, "FlatArray holds trivial records only");

public:
    FlatArray() = default;
    FlatArray(const FlatArray &) = delete;
    FlatArray &operator=(const FlatArray &) = delete;
    ~FlatArray() { release(); }

    /* hugePages: see allocateLarge. */
    void reset(size_t count, bool hugePages = true)
    {
        release();
        if (count == 0)
            return;
        items = static_cast<T *>(trsp_engine::allocateLarge(count * sizeof(T), hugePages));
        length = count;
    }
    void release()
    {
        if (items != nullptr)
            trsp_engine::releaseLarge(items, length * sizeof(T));
        items = nullptr;
        length = 0;
    }
    size_t size() const { return length; }
    T *data() { return items; }
    const T *data() const { return items; }
    T &operator[](size_t i) { return items[i]; }
    const T &operator[](size_t i) const { return items[i]; }
    T *begin() { return items; }
    T *end() { return items + length; }

private:
    T *items = nullptr;
    size_t length = 0;
};

#endif /* TRSP_FLAT_ARRAY_H */
