#include "via_way_chain.h"

#include <utility>

namespace velmora_osm
{

namespace
{

enum class Pick
{
    ok,
    not_on_way,
    wrong_direction,
    ambiguous
};

// The network as one pass of the search sees it: with check_direction off,
// one-way tags are ignored, which tells a closed direction from a gap.
struct Travel
{
    const RoutableWays &ways;
    const Network &network;
    bool check_direction;

    bool arrives(uint32_t edge, uint32_t vertex) const { return edge_arrives(ways, network, edge, vertex); }
    bool leaves(uint32_t edge, uint32_t vertex) const { return edge_leaves(ways, network, edge, vertex); }

    // The edge of way that arrives at (or leaves) vertex.  The way must
    // have exactly one such edge: a way that ends at the vertex has one
    // there, a way passing through it has two unless it is one-way.
    Pick pick_edge(uint32_t way, uint32_t vertex, bool arriving, uint32_t *edge) const
    {
        bool touches = false;
        int usable = 0;
        for (uint32_t e = network.way_first_edge[way]; e < network.way_first_edge[way + 1]; ++e)
        {
            if (network.edge_source[e] != vertex && network.edge_target[e] != vertex)
                continue;
            touches = true;
            if (check_direction && !(arriving ? arrives(e, vertex) : leaves(e, vertex)))
                continue;
            ++usable;
            *edge = e;
        }
        if (!touches)
            return Pick::not_on_way;
        if (usable == 0)
            return Pick::wrong_direction;
        return usable == 1 ? Pick::ok : Pick::ambiguous;
    }

    // A via way travelled from end to end, along its node order or against
    // it; false when that direction is closed or the way is cut.
    bool walk_via_way(uint32_t way, bool along, ViaChain *walked, uint32_t *entry) const
    {
        if (check_direction && !(along ? ways.forward[way] : ways.backward[way]))
            return false;
        uint32_t first = network.way_first_edge[way];
        uint32_t end = network.way_first_edge[way + 1];
        uint32_t at = along ? network.edge_source[first] : network.edge_target[end - 1];
        *entry = at;
        for (uint32_t i = 0; i < end - first; ++i)
        {
            uint32_t e = along ? first + i : end - 1 - i;
            uint32_t start = along ? network.edge_source[e] : network.edge_target[e];
            if (start != at)
                return false;  // the way is cut by a missing node
            at = along ? network.edge_target[e] : network.edge_source[e];
            walked->edges.push_back(e);
            walked->after_vertex.push_back(at);
        }
        return true;
    }
};

// What one pass has found: the chain being built, the first complete one,
// how many there are, and whether a way touched a vertex twice.
struct Search
{
    ViaChain partial;
    ViaChain found;
    int solutions = 0;
    bool saw_ambiguous = false;
};

// Appends every unused via way, both ways round, that joins the chain at
// at_vertex; with all via ways used, the to-way must leave the last vertex.
void extend(const Travel &travel, const ChainMembers &members, size_t depth, uint32_t at_vertex,
            unsigned used, Search *search)
{
    const std::vector<uint32_t> &via_ways = *members.via_ways;
    if (depth == via_ways.size())
    {
        uint32_t to_edge = no_index;
        Pick pick = travel.pick_edge(members.to_way, at_vertex, false, &to_edge);
        search->saw_ambiguous |= pick == Pick::ambiguous;
        if (pick != Pick::ok)
            return;
        if (search->solutions++ == 0)
        {
            search->found = search->partial;
            search->found.to_edge = to_edge;
        }
        return;
    }
    ViaChain &partial = search->partial;
    for (size_t i = 0; i < via_ways.size(); ++i)
    {
        if (used & (1u << i))
            continue;
        for (bool along : {true, false})
        {
            size_t mark = partial.edges.size();
            ViaChain walked;
            uint32_t entry = no_index;
            if (travel.walk_via_way(via_ways[i], along, &walked, &entry))
            {
                bool joins = depth > 0 && entry == at_vertex;
                if (depth == 0)
                {
                    uint32_t from_edge = no_index;
                    Pick pick = travel.pick_edge(members.from_way, entry, true, &from_edge);
                    search->saw_ambiguous |= pick == Pick::ambiguous;
                    if (pick == Pick::ok)
                    {
                        partial.edges.assign(1, from_edge);
                        partial.after_vertex.assign(1, entry);
                        joins = true;
                    }
                }
                if (joins)
                {
                    partial.edges.insert(partial.edges.end(), walked.edges.begin(), walked.edges.end());
                    partial.after_vertex.insert(partial.after_vertex.end(), walked.after_vertex.begin(),
                                                walked.after_vertex.end());
                    extend(travel, members, depth + 1, partial.after_vertex.back(), used | (1u << i), search);
                }
            }
            partial.edges.resize(mark);
            partial.after_vertex.resize(mark);
        }
    }
}

Search search_pass(const Travel &travel, const ChainMembers &members)
{
    Search search;
    if (!members.via_ways->empty())
    {
        extend(travel, members, 0, no_index, 0, &search);
        return search;
    }
    uint32_t from_edge = no_index;
    Pick pick = travel.pick_edge(members.from_way, members.via_vertex, true, &from_edge);
    search.saw_ambiguous |= pick == Pick::ambiguous;
    if (pick == Pick::ok)
    {
        search.partial.edges.assign(1, from_edge);
        search.partial.after_vertex.assign(1, members.via_vertex);
        extend(travel, members, 0, members.via_vertex, 0, &search);
    }
    return search;
}

}  // namespace

bool edge_leaves(const RoutableWays &ways, const Network &network, uint32_t edge, uint32_t vertex)
{
    uint32_t way = network.edge_way[edge];
    return (network.edge_source[edge] == vertex && ways.forward[way]) ||
        (network.edge_target[edge] == vertex && ways.backward[way]);
}

bool edge_arrives(const RoutableWays &ways, const Network &network, uint32_t edge, uint32_t vertex)
{
    uint32_t way = network.edge_way[edge];
    return (network.edge_target[edge] == vertex && ways.forward[way]) ||
        (network.edge_source[edge] == vertex && ways.backward[way]);
}

bool find_via_chain(const RoutableWays &ways, const Network &network, const ChainMembers &members,
                    ViaChain *chain, SkipReason *reason)
{
    static const std::vector<uint32_t> no_via_ways;
    ChainMembers query = members;
    if (!query.via_ways)
        query.via_ways = &no_via_ways;
    // Each via way adds at least one edge to the from-edge; this also keeps
    // the used-way mask within its bits.
    if (query.via_ways->size() + 1 > max_via_path_edges)
    {
        *reason = SkipReason::chain_too_long;
        return false;
    }
    Search checked = search_pass(Travel{ways, network, true}, query);
    if (checked.solutions == 1)
    {
        if (checked.found.edges.size() > max_via_path_edges)
        {
            *reason = SkipReason::chain_too_long;
            return false;
        }
        *chain = std::move(checked.found);
        return true;
    }
    if (checked.solutions > 1 || checked.saw_ambiguous)
    {
        *reason = checked.solutions > 1 ? SkipReason::ambiguous : SkipReason::via_inside_way;
        return false;
    }
    Search open = search_pass(Travel{ways, network, false}, query);
    *reason = open.solutions > 0 || open.saw_ambiguous ? SkipReason::wrong_direction
                                                       : SkipReason::not_connected;
    return false;
}

}  // namespace velmora_osm
