// Spatially local numbering: positions along a Hilbert curve, and a
// linear-time sort by such keys.
#pragma once

#include <osmium/osm/location.hpp>

#include <cstdint>
#include <vector>

namespace velmora_osm {

// The position of a location along a Hilbert curve over the whole globe
// at osmium's coordinate precision.
uint64_t hilbert_key(osmium::Location location);

// The indices 0..keys.size()-1 ordered by key, ties in index order
// (a least-significant-digit radix sort: linear in the number of keys).
std::vector<uint32_t> order_by_key(const std::vector<uint64_t>& keys);

}  // namespace velmora_osm
