/*
 * Takes each restriction relation through a fixed order of steps: reading its rules, sorting its
 * members by role, finding their ways, checking the via for closed barriers, then finding the edge
 * chain of each from/to pair and turning it into rows. The first step that fails ends the relation
 * with a reason, and its id goes to that reason's list. The result comes out sorted, rows by
 * target edge and skipped ids by number.
 */
#include "restriction_mapper.h"

#include "restriction_members.h"
#include "restriction_tags.h"
#include "via_way_chain.h"

#include <algorithm>
#include <iterator>

namespace velmora_osm
{

namespace
{

// A via node that is a closed barrier, or a via way with one anywhere (its
// ends included: the chain crosses them), describes a turn that cannot be
// made: the barrier already forbids it, and the barrier's vertices (one
// per way end) would make the members look unconnected.
bool via_is_closed(const RoleMembers &members, const std::vector<uint32_t> &via_ways,
                   const RoutableWays &ways)
{
    // sort_members has already ensured either one via node or a set of via ways, so the first node
    // is the only one and the loop below serves via ways alone.
    if (!members.via_nodes.empty())
        return ways.is_closed_barrier(members.via_nodes[0]);
    for (uint32_t way : via_ways)
    {
        for (uint32_t p = ways.first_piece[way]; p < ways.first_piece[way + 1]; ++p)
        {
            for (uint32_t r = ways.piece_first_ref[p]; r < ways.piece_end_ref(p); ++r)
            {
                if (ways.is_closed_barrier(ways.ref_node[r]))
                    return true;
            }
        }
    }
    return false;
}

// Appends the relation's rows, or returns why it cannot be loaded.
bool map_relation(const RestrictionRelation &relation, const WayLookup &lookup, const RoutableWays &ways,
                  const Network &network, std::vector<RestrictionRow> *rows, SkipReason *reason)
{
    // The rules come before the members because sort_members needs them to decide whether several
    // from-ways or to-ways are allowed.
    std::vector<RestrictionRule> rules;
    if (!read_rules(relation, &rules))
    {
        *reason = SkipReason::unknown_value;
        return false;
    }
    RoleMembers members;
    if (!sort_members(relation, rules, &members))
    {
        *reason = SkipReason::bad_members;
        return false;
    }
    std::vector<uint32_t> from_ways, to_ways, via_ways;
    if (!lookup.resolve(members.from, &from_ways) || !lookup.resolve(members.to, &to_ways) ||
        !lookup.resolve(members.via_ways, &via_ways))
    {
        *reason = SkipReason::missing_member;
        return false;
    }
    if (via_is_closed(members, via_ways, ways))
    {
        *reason = SkipReason::closed_barrier;
        return false;
    }
    ChainMembers chain_members;
    chain_members.via_ways = &via_ways;
    if (!members.via_nodes.empty())
    {
        chain_members.via_vertex = network.vertex_of_node(members.via_nodes[0]);
        // A via node without a vertex of its own in the network gives the chain no place to turn.
        if (chain_members.via_vertex == no_index)
        {
            *reason = SkipReason::not_connected;
            return false;
        }
    }

    // A relation loads whole or not at all.
    std::vector<RestrictionRow> relation_rows;
    // Two no_entry from-ways and one to-way need two chains; with a plain and one conditional rule
    // that makes four calls of add_rows. If a later pair has no chain, the rows collected so far
    // vanish with the local vector.
    for (uint32_t from_way : from_ways)
    {
        for (uint32_t to_way : to_ways)
        {
            chain_members.from_way = from_way;
            chain_members.to_way = to_way;
            ViaChain chain;
            if (!find_via_chain(ways, network, chain_members, &chain, reason))
                return false;
            for (const RestrictionRule &rule : rules)
            {
                add_rows(ways, network, chain, rule, relation.osm_id, &relation_rows);
            }
        }
    }
    rows->insert(rows->end(), std::make_move_iterator(relation_rows.begin()),
                 std::make_move_iterator(relation_rows.end()));
    return true;
}

}  // namespace

void map_restrictions(const std::vector<RestrictionRelation> &relations, const RoutableWays &ways,
                      const Network &network, RestrictionResult *result)
{
    WayLookup lookup(ways, network);
    for (const RestrictionRelation &relation : relations)
    {
        SkipReason reason = SkipReason::bad_members;
        if (map_relation(relation, lookup, ways, network, &result->rows, &reason))
        {
            ++result->loaded_relations;
        }
        else
        {
            result->skipped[static_cast<size_t>(reason)].push_back(relation.osm_id);
        }
    }
    // The sort is stable, so rows with the same target edge keep the order of their relations in
    // the input.
    std::stable_sort(result->rows.begin(), result->rows.end(),
                     [](const RestrictionRow &a, const RestrictionRow &b) {
                         return a.target_id < b.target_id;
                     });
    for (auto &ids : result->skipped)
        std::sort(ids.begin(), ids.end());
}

}  // namespace velmora_osm
