// What the reading pass keeps of the file: the routable ways with their
// node ids and locations, and the restriction relations of the mode.
#pragma once

#include "profile.h"

#include <osmium/osm/location.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora_osm
{

constexpr uint32_t no_index = UINT32_MAX;

// Routable ways, one entry per way in file order.  A way is stored as
// pieces: runs of nodes whose locations are known, so that a node
// missing from the file cuts the way there.
struct RoutableWays
{
    std::vector<int64_t> osm_id;
    std::vector<uint8_t> highway_class;
    std::vector<uint8_t> forward;
    std::vector<uint8_t> backward;
    std::vector<float> speed_forward_kmh;
    std::vector<float> speed_backward_kmh;
    std::vector<uint8_t> access;       // WayRule::access
    std::vector<uint32_t> name_begin;  // into name_text; no_index: no name
    std::vector<uint32_t> name_size;
    std::string name_text;
    std::vector<uint32_t> first_piece;  // way w has pieces first_piece[w] .. first_piece[w+1]-1

    std::vector<uint32_t> piece_way;
    std::vector<uint32_t> piece_first_ref;  // piece p has refs piece_first_ref[p] .. [p+1]-1

    std::vector<int64_t> ref_node;
    std::vector<osmium::Location> ref_location;

    // The barrier nodes that the mode may not pass, sorted.  A way is cut
    // into pieces at each of them, the barrier's ref ending one piece and
    // starting the next, so that every side gets a vertex of its own.
    std::vector<int64_t> closed_barriers;

    size_t way_count() const { return osm_id.size(); }
    size_t piece_count() const { return piece_way.size(); }
    uint32_t piece_end_ref(size_t piece) const
    {
        return piece + 1 < piece_count() ? piece_first_ref[piece + 1]
                                         : static_cast<uint32_t>(ref_node.size());
    }
    bool is_closed_barrier(int64_t node) const
    {
        return !closed_barriers.empty() &&
            std::binary_search(closed_barriers.begin(), closed_barriers.end(), node);
    }
};

enum class MemberRole : uint8_t
{
    from,
    via,
    to
};

struct RelationMember
{
    MemberRole role;
    bool is_way;  // else a node
    int64_t ref;
};

// A restriction relation as tagged, for the mode's keys only.
struct RestrictionRelation
{
    int64_t osm_id = 0;
    std::string restriction;       // value of the most specific plain key, or empty
    std::string conditional;       // value of the most specific :conditional key, or empty
    bool bad_member_type = false;  // a from/via/to member that is neither node nor way
    std::vector<RelationMember> members;
};

struct ReadCounts
{
    uint64_t nodes = 0;
    uint64_t ways = 0;
    uint64_t relations = 0;
    uint64_t routable_ways = 0;
    uint64_t ways_cut = 0;           // routable ways with at least one missing node
    uint64_t missing_node_refs = 0;  // node references without a location
    uint64_t maxspeed_fallbacks = 0;
    uint64_t barrier_nodes = 0;  // nodes with barrier=*, passable or not
    // Routable ways kept with restricted access, by WayRule::access - 1.
    std::array<uint64_t, restricted_access_count> restricted_ways{};
    uint64_t restriction_relations = 0;  // type=restriction, any mode
    uint64_t other_mode_relations = 0;   // no key of this mode, or exempted by except=
};

}  // namespace velmora_osm
