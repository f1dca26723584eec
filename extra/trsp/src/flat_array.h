/*
 * flat_array.h
 *
 * A fixed-size array of trivial records that is not filled when it is
 * made: large search arrays are written before they are read, and filling
 * them first would touch every page twice.
 */
#ifndef TRSP_FLAT_ARRAY_H
#define TRSP_FLAT_ARRAY_H

#include <cstddef>
#include <memory>
#include <type_traits>

template <class T>
class FlatArray
{
    static_assert(std::is_trivial<T>::value, "FlatArray holds trivial records only");

public:
    void reset(size_t count)
    {
        items.reset(count ? new T[count] : nullptr);
        length = count;
    }
    void release()
    {
        items.reset();
        length = 0;
    }
    size_t size() const { return length; }
    T *data() { return items.get(); }
    const T *data() const { return items.get(); }
    T &operator[](size_t i) { return items[i]; }
    const T &operator[](size_t i) const { return items[i]; }
    T *begin() { return items.get(); }
    T *end() { return items.get() + length; }

private:
    std::unique_ptr<T[]> items;
    size_t length = 0;
};

#endif /* TRSP_FLAT_ARRAY_H */
