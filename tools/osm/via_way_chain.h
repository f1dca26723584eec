// The movement a restriction relation describes, as edges: the from-way's
// edge into the via, the via ways' edges in travel order, and the to-way's
// edge out of it.  Via ways may be listed in any order and travelled
// against their node order, as mappers draw them.
#pragma once

#include "network_builder.h"
#include "road_input.h"
#include "skip_reason.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora_osm
{

// A via_path holds the from-edge and the via edges: at most this many.
constexpr size_t max_via_path_edges = 5;

// edges: the from-edge, then the via ways' edges in travel order;
// after_vertex[i] is the vertex where edges[i] ends.
struct ViaChain
{
    std::vector<uint32_t> edges;
    std::vector<uint32_t> after_vertex;
    uint32_t to_edge = no_index;
};

// The members of one movement, as way indices (into ways) and a vertex.
struct ChainMembers
{
    uint32_t from_way = no_index;
    uint32_t via_vertex = no_index;                   // the via node; no_index when the via is ways
    const std::vector<uint32_t> *via_ways = nullptr;  // empty or null with a via node
    uint32_t to_way = no_index;
};

// Whether edge may be travelled away from (into) vertex, by its way's
// one-way tags.
bool edge_leaves(const RoutableWays &ways, const Network &network, uint32_t edge, uint32_t vertex);
bool edge_arrives(const RoutableWays &ways, const Network &network, uint32_t edge, uint32_t vertex);

// Finds the one chain from the from-way through the via to the to-way and
// returns true, or returns false with why there is none: no way through
// (not_connected), one only against one-way streets (wrong_direction),
// more than one (ambiguous), a from/to way passing through a via node
// without ending there (via_inside_way), or too many edges (chain_too_long).
bool find_via_chain(const RoutableWays &ways, const Network &network, const ChainMembers &members,
                    ViaChain *chain, SkipReason *reason);

}  // namespace velmora_osm
