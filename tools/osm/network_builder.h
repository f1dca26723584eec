// Cuts the routable ways into edges at shared nodes and way ends, and
// numbers edges and vertices in a spatially local order.
#pragma once

#include "road_input.h"

#include <cstdint>
#include <vector>

namespace velmora_osm
{

struct Network
{
    // Edges in the order they were cut: by way, then along the way.  An
    // edge runs from ref edge_first_ref to ref edge_last_ref of its way.
    std::vector<uint32_t> edge_way;
    std::vector<uint32_t> edge_first_ref;
    std::vector<uint32_t> edge_last_ref;
    std::vector<uint32_t> edge_source;  // vertex indices
    std::vector<uint32_t> edge_target;
    std::vector<uint32_t> way_first_edge;  // way w has edges way_first_edge[w] .. [w+1]-1

    // Vertices in node id order; a closed barrier has one per way end.
    std::vector<int64_t> vertex_node;
    std::vector<osmium::Location> vertex_location;

    // The written numbering: edge_order[k] is the edge written with id k+1
    // and edge_id[e] the id of edge e; the same for vertices.
    std::vector<uint32_t> edge_order;
    std::vector<uint32_t> edge_id;
    std::vector<uint32_t> vertex_order;
    std::vector<uint32_t> vertex_id;

    // The edges at each vertex (a loop once):
    // incident_edge[vertex_first_incident[v] .. vertex_first_incident[v+1]-1].
    std::vector<uint32_t> vertex_first_incident;
    std::vector<uint32_t> incident_edge;

    // Closed barriers where two or more way ends meet: passages closed.
    size_t barriers_closing = 0;

    size_t edge_count() const { return edge_way.size(); }
    size_t vertex_count() const { return vertex_node.size(); }
    // The vertex of an OSM node, or no_index when the node is no vertex;
    // of a closed barrier, the first of its vertices.
    uint32_t vertex_of_node(int64_t node) const;
};

void build_network(const RoutableWays &ways, Network *network);

// The length of edge e in metres along the ways' nodes (haversine on the
// mean Earth radius, 6,371,008.8 m).  It is
// worked out while the edge is written, where it overlaps with the
// server's work.
double edge_length_m(const RoutableWays &ways, const Network &network, uint32_t edge);

}  // namespace velmora_osm
