/*
 * array_view.h
 *
 * A read-only run of records somewhere in memory: an engine array the
 * build filled, or a part of a mapped network image.  The network's
 * classes read through these, so the same search code serves a network
 * built by this request and one opened from an image.
 */
#ifndef TRSP_ARRAY_VIEW_H
#define TRSP_ARRAY_VIEW_H

#include <cstddef>
#include <type_traits>

template <class T>
struct ArrayView
{
    const T *items = nullptr;
    size_t count = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T *data() const { return items; }
    const T &operator[](size_t i) const { return items[i]; }
    const T *begin() const { return items; }
    const T *end() const { return items + count; }
};

/* A view of an array that owns its records (a vector, a FlatArray); valid
 * until the array changes its size or goes. */
template <class Array>
auto viewOf(const Array &array) -> ArrayView<typename std::remove_const<
    typename std::remove_pointer<decltype(array.data())>::type>::type>
{
    return {array.data(), array.size()};
}

#endif /* TRSP_ARRAY_VIEW_H */
