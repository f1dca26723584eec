// Spatially local numbering: positions along a Hilbert curve, and a
// linear-time sort by such keys.
#pragma once

#include <osmium/osm/box.hpp>
#include <osmium/osm/location.hpp>

#include <cstdint>
#include <vector>

namespace velmora_osm
{

// Positions along a Hilbert curve over a bounding box, on a 2^16 x 2^16
// grid: for a city, cells well under a metre.
class HilbertCurve
{
public:
    explicit HilbertCurve(const osmium::Box &box);
    uint64_t key(osmium::Location location) const;

private:
    int64_t min_x_, min_y_;
    double scale_x_, scale_y_;
};

// The indices 0..keys.size()-1 ordered by key, ties in index order
// (a least-significant-digit radix sort: linear in the number of keys).
std::vector<uint32_t> order_by_key(const std::vector<uint64_t> &keys);

}  // namespace velmora_osm
