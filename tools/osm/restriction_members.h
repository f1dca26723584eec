// The members of a restriction relation: sorted by role, checked for the
// roles, types and counts a turn needs, and found among the routable ways.
#pragma once

#include "network_builder.h"
#include "restriction_tags.h"
#include "road_input.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora_osm
{

// OSM ids by role.
struct RoleMembers
{
    std::vector<int64_t> from;
    std::vector<int64_t> to;
    std::vector<int64_t> via_ways;
    std::vector<int64_t> via_nodes;
};

// False when the members cannot describe a turn: a from/to member that is
// no way, no from or no to, several from-ways unless every rule is
// no_entry (several to-ways: no_exit), or a via that is not one node or a
// set of ways.
bool sort_members(const RestrictionRelation &relation, const std::vector<RestrictionRule> &rules,
                  RoleMembers *members);

// The routable ways that have edges, by OSM id.
class WayLookup
{
public:
    WayLookup(const RoutableWays &ways, const Network &network);

    // Appends the way index of each id; false at the first id that is
    // missing from the file or not routable.
    bool resolve(const std::vector<int64_t> &ids, std::vector<uint32_t> *way_indices) const;

private:
    uint32_t way_of(int64_t osm_id) const;

    const Network &network_;
    std::vector<std::pair<int64_t, uint32_t>> by_osm_id_;
};

}  // namespace velmora_osm
