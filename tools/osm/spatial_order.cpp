#include "spatial_order.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora_osm {

uint64_t hilbert_key(osmium::Location location) {
    uint32_t x = static_cast<uint32_t>(int64_t{location.x()} + 1800000000);
    uint32_t y = static_cast<uint32_t>(int64_t{location.y()} + 900000000);
    uint64_t key = 0;
    for (uint32_t s = uint32_t{1} << 31; s > 0; s >>= 1) {
        uint32_t rx = (x & s) ? 1 : 0;
        uint32_t ry = (y & s) ? 1 : 0;
        key += uint64_t{s} * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = ~x;
                y = ~y;
            }
            std::swap(x, y);
        }
    }
    return key;
}

std::vector<uint32_t> order_by_key(const std::vector<uint64_t>& keys) {
    constexpr int digit_bits = 16;
    constexpr size_t buckets = size_t{1} << digit_bits;
    const size_t n = keys.size();
    std::vector<uint32_t> order(n), next_order(n);
    std::vector<uint64_t> sorted_keys(keys), next_keys(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);

    std::vector<size_t> count(buckets);
    for (int shift = 0; shift < 64; shift += digit_bits) {
        std::fill(count.begin(), count.end(), 0);
        for (uint64_t key : sorted_keys) ++count[(key >> shift) & (buckets - 1)];
        // A digit that all keys share leaves the order as it is.
        if (n == 0 || count[(sorted_keys[0] >> shift) & (buckets - 1)] == n) continue;
        size_t position = 0;
        for (size_t& c : count) {
            size_t here = c;
            c = position;
            position += here;
        }
        for (size_t i = 0; i < n; ++i) {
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
