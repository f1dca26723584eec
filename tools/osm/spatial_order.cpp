#include "spatial_order.h"

#include <algorithm>

namespace velmora_osm
{

namespace
{

constexpr int grid_bits = 16;
constexpr double grid_cells = double(uint32_t{1} << grid_bits);

// A grid cell; places outside the box go to its edge.
uint32_t cell(int64_t offset, double scale)
{
    double position = static_cast<double>(offset) * scale;
    if (!(position > 0))
        return 0;
    return position >= grid_cells ? (uint32_t{1} << grid_bits) - 1 : static_cast<uint32_t>(position);
}

// Spreads the low 16 bits of x to the even bit positions.
uint32_t spread_bits(uint32_t x)
{
    x = (x | (x << 8)) & 0x00FF00FF;
    x = (x | (x << 4)) & 0x0F0F0F0F;
    x = (x | (x << 2)) & 0x33333333;
    x = (x | (x << 1)) & 0x55555555;
    return x;
}

// The Hilbert index of a cell of the 2^16 x 2^16 grid without a loop
// over the levels: the orientation of every level comes out of a prefix
// scan over the bits of x and y (Fabian Giesen's formulation).
uint32_t hilbert_index(uint32_t x, uint32_t y)
{
    uint32_t A, B, C, D;
    {
        uint32_t a = x ^ y;
        uint32_t b = 0xFFFF ^ a;
        uint32_t c = 0xFFFF ^ (x | y);
        uint32_t d = x & (y ^ 0xFFFF);
        A = a | (b >> 1);
        B = (a >> 1) ^ a;
        C = ((c >> 1) ^ (b & (d >> 1))) ^ c;
        D = ((a & (c >> 1)) ^ (d >> 1)) ^ d;
    }
    for (int shift : {2, 4})
    {
        uint32_t a = A, b = B, c = C, d = D;
        A = (a & (a >> shift)) ^ (b & (b >> shift));
        B = (a & (b >> shift)) ^ (b & ((a ^ b) >> shift));
        C ^= (a & (c >> shift)) ^ (b & (d >> shift));
        D ^= (b & (c >> shift)) ^ ((a ^ b) & (d >> shift));
    }
    {
        uint32_t a = A, b = B, c = C, d = D;
        C ^= (a & (c >> 8)) ^ (b & (d >> 8));
        D ^= (b & (c >> 8)) ^ ((a ^ b) & (d >> 8));
    }
    uint32_t a = C ^ (C >> 1);
    uint32_t b = D ^ (D >> 1);
    uint32_t i0 = x ^ y;
    uint32_t i1 = b | (0xFFFF ^ (i0 | a));
    return (spread_bits(i1) << 1) | spread_bits(i0);
}

}  // namespace

HilbertCurve::HilbertCurve(const osmium::Box &box)
{
    min_x_ = box.valid() ? box.bottom_left().x() : 0;
    min_y_ = box.valid() ? box.bottom_left().y() : 0;
    int64_t width = box.valid() ? int64_t{box.top_right().x()} - min_x_ + 1 : 1;
    int64_t height = box.valid() ? int64_t{box.top_right().y()} - min_y_ + 1 : 1;
    scale_x_ = grid_cells / static_cast<double>(width);
    scale_y_ = grid_cells / static_cast<double>(height);
}

uint64_t HilbertCurve::key(osmium::Location location) const
{
    return hilbert_index(cell(location.x() - min_x_, scale_x_), cell(location.y() - min_y_, scale_y_));
}

std::vector<uint32_t> order_by_key(const std::vector<uint64_t> &keys)
{
    constexpr int digit_bits = 16;
    constexpr size_t buckets = size_t{1} << digit_bits;
    const size_t n = keys.size();
    std::vector<uint32_t> order(n), next_order(n);
    std::vector<uint64_t> sorted_keys(keys), next_keys(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);

    std::vector<size_t> count(buckets);
    for (int shift = 0; shift < 64; shift += digit_bits)
    {
        std::fill(count.begin(), count.end(), 0);
        for (uint64_t key : sorted_keys)
            ++count[(key >> shift) & (buckets - 1)];
        // A digit that all keys share leaves the order as it is.
        if (n == 0 || count[(sorted_keys[0] >> shift) & (buckets - 1)] == n)
            continue;
        size_t position = 0;
        for (size_t &c : count)
        {
            size_t here = c;
            c = position;
            position += here;
        }
        for (size_t i = 0; i < n; ++i)
        {
            size_t slot = count[(sorted_keys[i] >> shift) & (buckets - 1)]++;
            next_keys[slot] = sorted_keys[i];
            next_order[slot] = order[i];
        }
        sorted_keys.swap(next_keys);
        order.swap(next_order);
    }
    return order;
}

}  // namespace velmora_osm
