/*
 * Checks and resolves the members of one relation: sort_members splits them by role and judges
 * their shape, then WayLookup turns way ids into indices by binary search in a sorted vector. The
 * network given to a WayLookup has to outlive it, since only a reference is kept.
 */
#include "restriction_members.h"

#include <algorithm>

namespace velmora_osm
{

bool sort_members(const RestrictionRelation &relation, const std::vector<RestrictionRule> &rules,
                  RoleMembers *members)
{
    bool bad = relation.bad_member_type;
    for (const RelationMember &member : relation.members)
    {
        switch (member.role)
        {
        case MemberRole::from:
            members->from.push_back(member.ref);
            bad |= !member.is_way;
            break;
        case MemberRole::to:
            members->to.push_back(member.ref);
            bad |= !member.is_way;
            break;
        case MemberRole::via:
            (member.is_way ? members->via_ways : members->via_nodes).push_back(member.ref);
            break;
        }
    }
    auto all_are = [&](const char *value) {
        return std::all_of(rules.begin(), rules.end(),
                           [&](const RestrictionRule &rule) { return rule.value == value; });
    };
    // With several from-ways, one rule other than no_entry is enough to reject the relation.
    // Several from-ways and several to-ways together fail whenever there is a rule, as no value is
    // both no_entry and no_exit.
    bad |= members->from.empty() || members->to.empty() ||
        (members->from.size() > 1 && !all_are("no_entry")) || (members->to.size() > 1 && !all_are("no_exit"));
    // All via ways together count as one: three ways and no node give 1, while one node plus two
    // ways give 2 and are refused.
    bad |= members->via_nodes.size() + (members->via_ways.empty() ? 0 : 1) != 1;
    return !bad;
}

WayLookup::WayLookup(const RoutableWays &ways, const Network &network) : network_(network)
{
    by_osm_id_.reserve(ways.way_count());
    for (size_t w = 0; w < ways.way_count(); ++w)
    {
        by_osm_id_.emplace_back(ways.osm_id[w], static_cast<uint32_t>(w));
    }
    if (!std::is_sorted(by_osm_id_.begin(), by_osm_id_.end()))
    {
        std::sort(by_osm_id_.begin(), by_osm_id_.end());
    }
}

uint32_t WayLookup::way_of(int64_t osm_id) const
{
    // Index 0 is the smallest partner an id can have, so the search cannot step past the id's
    // entry.
    auto it = std::lower_bound(by_osm_id_.begin(), by_osm_id_.end(), std::make_pair(osm_id, uint32_t{0}));
    if (it == by_osm_id_.end() || it->first != osm_id)
        return no_index;
    uint32_t way = it->second;
    // A way whose edge range is empty, say first edge 7 and the next way's also 7, counts as not
    // found.
    return network_.way_first_edge[way] < network_.way_first_edge[way + 1] ? way : no_index;
}

bool WayLookup::resolve(const std::vector<int64_t> &ids, std::vector<uint32_t> *way_indices) const
{
    for (int64_t id : ids)
    {
        way_indices->push_back(way_of(id));
        if (way_indices->back() == no_index)
            return false;
    }
    return true;
}

}  // namespace velmora_osm
