/*
 * Writes the table rows for one rule over one chain. The chain's edges run from the from-way
 * towards the to-edge, while via_path lists them backwards from the target.
 */
#include "restriction_rows.h"

namespace velmora_osm
{

namespace
{

// The written ids of the chain's first count edges, nearest the target first.
std::string via_path(const Network &network, const ViaChain &chain, size_t count)
{
    std::string path;
    // The test reads i before the decrement, which lets an unsigned index stop after 0. Edge ids
    // 10, 11, 12 with count 2 give "11,10".
    for (size_t i = count; i-- > 0;)
    {
        if (!path.empty())
            path += ',';
        path += std::to_string(network.edge_id[chain.edges[i]]);
    }
    return path;
}

}  // namespace

void add_rows(const RoutableWays &ways, const Network &network, const ViaChain &chain,
              const RestrictionRule &rule, int64_t relation_id, std::vector<RestrictionRow> *rows)
{
    auto add = [&](uint32_t target, size_t count) {
        rows->push_back({network.edge_id[target], via_path(network, chain, count), relation_id, rule.value,
                         rule.condition, rule.has_condition});
    };
    if (!is_only(rule.value))
    {
        add(chain.to_edge, chain.edges.size());
        return;
    }
    // For chain edges 10 and 11 leading to 12, the other ways out after 10 get via_path "10", and
    // those after 11 get "11,10".
    for (size_t i = 0; i < chain.edges.size(); ++i)
    {
        uint32_t vertex = chain.after_vertex[i];
        uint32_t next = i + 1 < chain.edges.size() ? chain.edges[i + 1] : chain.to_edge;
        for (uint32_t k = network.vertex_first_incident[vertex];
             k < network.vertex_first_incident[vertex + 1]; ++k)
        {
            uint32_t e = network.incident_edge[k];
            // The edge just travelled is not left out, so turning back along it is forbidden too
            // where edge_leaves accepts it.
            if (e != next && edge_leaves(ways, network, e, vertex))
                add(e, i + 1);
        }
    }
}

}  // namespace velmora_osm
