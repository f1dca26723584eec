/*
 * Turns the routable ways into a graph of vertices and edges held as parallel arrays. Vertices are
 * found by sorting all node references so that equal nodes lie together, then each piece is cut
 * wherever a reference has a vertex. Both are next numbered along a Hilbert curve, and finally the
 * edges at each vertex are listed. Array indices follow node order and cutting order, while the
 * written ids are a separate numbering starting at 1.
 */
#include "network_builder.h"

#include "spatial_order.h"

#include <algorithm>
#include <cmath>

namespace velmora_osm
{

namespace
{

// Sorting node ids as unsigned keys keeps their signed order this way
// (files edited by hand may use negative ids).
uint64_t node_key(int64_t node)
{
    // Flips the sign bit: -1 becomes 0x7FFF...F and 0 becomes 0x8000...0, so -1 still sorts before
    // 0 when compared as unsigned.
    return static_cast<uint64_t>(node) ^ (uint64_t{1} << 63);
}

// The mean Earth radius (IUGG), the sphere nearest to the ellipsoid's
// lengths on average over latitudes and bearings.
constexpr double mean_earth_radius_m = 6371008.8;

double haversine_m(osmium::Location a, osmium::Location b)
{
    constexpr double radians = M_PI / 180;
    double lat_a = a.lat() * radians;
    double lat_b = b.lat() * radians;
    double sin_dlat = std::sin((lat_b - lat_a) / 2);
    double sin_dlon = std::sin((b.lon() - a.lon()) * radians / 2);
    double h = sin_dlat * sin_dlat + std::cos(lat_a) * std::cos(lat_b) * sin_dlon * sin_dlon;
    // Rounding can lift h slightly above 1 for nearly opposite points, and asin would then return
    // NaN, hence the min.
    return 2 * mean_earth_radius_m * std::asin(std::sqrt(std::min(h, 1.0)));
}

// A vertex at every node that appears more than once among the routable
// ways' nodes (shared by two ways, or visited twice by one) and at every
// piece end; a closed barrier, which is always a piece end, gets a vertex
// per way end there, so that nothing joins at it.  Returns the vertex of
// each ref, no_index for the others.
std::vector<uint32_t> find_vertices(const RoutableWays &ways, Network *network)
{
    const size_t ref_count = ways.ref_node.size();
    std::vector<uint8_t> piece_end(ref_count, 0);
    for (size_t p = 0; p < ways.piece_count(); ++p)
    {
        // piece_end_ref is one past the piece, so its last ref is one less. Marking both ends
        // guarantees that cut_edges finds a vertex where a piece starts and where it stops.
        piece_end[ways.piece_first_ref[p]] = piece_end[ways.piece_end_ref(p) - 1] = 1;
    }

    std::vector<uint64_t> keys(ref_count);
    for (size_t r = 0; r < ref_count; ++r)
        keys[r] = node_key(ways.ref_node[r]);
    // by_node lists ref positions sorted by node id, so the refs of one node form a run. Vertices
    // are added run by run, which leaves vertex_node ascending, as the binary search in
    // vertex_of_node requires.
    std::vector<uint32_t> by_node = order_by_key(keys);
    // Assigning an empty vector gives the memory back, where clear() would keep the capacity.
    keys = std::vector<uint64_t>();

    std::vector<uint32_t> ref_vertex(ref_count, no_index);
    auto add_vertex = [&](uint32_t ref) {
        network->vertex_node.push_back(ways.ref_node[ref]);
        network->vertex_location.push_back(ways.ref_location[ref]);
        return static_cast<uint32_t>(network->vertex_node.size() - 1);
    };
    size_t group_start = 0;
    while (group_start < ref_count)
    {
        int64_t node = ways.ref_node[by_node[group_start]];
        size_t group_end = group_start + 1;
        while (group_end < ref_count && ways.ref_node[by_node[group_end]] == node)
            ++group_end;
        bool shared = group_end - group_start > 1;
        if (ways.is_closed_barrier(node))
        {
            // Adds 1 per shared barrier, not per vertex: three way ends at one closed barrier make
            // three vertices but raise the count by one.
            network->barriers_closing += shared;
            for (size_t i = group_start; i < group_end; ++i)
                ref_vertex[by_node[i]] = add_vertex(by_node[i]);
        }
        else if (shared || piece_end[by_node[group_start]])
        {
            uint32_t vertex = add_vertex(by_node[group_start]);
            for (size_t i = group_start; i < group_end; ++i)
                ref_vertex[by_node[i]] = vertex;
        }
        group_start = group_end;
    }
    return ref_vertex;
}

// Walks each piece and closes an edge at every ref with a vertex, which then starts the next edge.
// With refs 10 to 14 and vertices at 10, 12 and 14, the edges are 10-12 and 12-14, and refs 11 and
// 13 remain as shape points.
void cut_edges(const RoutableWays &ways, const std::vector<uint32_t> &ref_vertex, Network *network)
{
    // Starts with one 0 and gains one entry per way, so it ends one longer than the number of
    // ways. A way without edges repeats the previous value.
    network->way_first_edge.assign(1, 0);
    for (size_t w = 0; w < ways.way_count(); ++w)
    {
        for (uint32_t p = ways.first_piece[w]; p < ways.first_piece[w + 1]; ++p)
        {
            uint32_t first = ways.piece_first_ref[p];
            uint32_t end = ways.piece_end_ref(p);
            uint32_t start = first;
            for (uint32_t r = first + 1; r < end; ++r)
            {
                if (ref_vertex[r] == no_index)
                    continue;
                network->edge_way.push_back(static_cast<uint32_t>(w));
                network->edge_first_ref.push_back(start);
                network->edge_last_ref.push_back(r);
                network->edge_source.push_back(ref_vertex[start]);
                network->edge_target.push_back(ref_vertex[r]);
                start = r;
            }
        }
        network->way_first_edge.push_back(static_cast<uint32_t>(network->edge_count()));
    }
}

// Numbers items 1.. in the order of their keys.
void number_by_key(const std::vector<uint64_t> &keys, std::vector<uint32_t> *order, std::vector<uint32_t> *id)
{
    *order = order_by_key(keys);
    id->resize(keys.size());
    for (size_t k = 0; k < order->size(); ++k)
        (*id)[(*order)[k]] = static_cast<uint32_t>(k + 1);
}

// Gives things that lie close together nearby ids. The box has to cover every vertex before the
// curve is made from it.
void number_spatially(const RoutableWays &ways, Network *network)
{
    osmium::Box box;
    for (osmium::Location location : network->vertex_location)
        box.extend(location);
    HilbertCurve curve{box};
    std::vector<uint64_t> keys(network->vertex_count());
    for (size_t v = 0; v < keys.size(); ++v)
        keys[v] = curve.key(network->vertex_location[v]);
    number_by_key(keys, &network->vertex_order, &network->vertex_id);

    // An edge's place is the middle of its middle segment.
    keys.resize(network->edge_count());
    for (size_t e = 0; e < keys.size(); ++e)
    {
        // An edge has at least two refs, so middle + 1 never passes its last one. Refs 10 to 13
        // give 23 / 2 = 11, the segment from 11 to 12.
        uint32_t middle = (network->edge_first_ref[e] + network->edge_last_ref[e]) / 2;
        osmium::Location a = ways.ref_location[middle];
        osmium::Location b = ways.ref_location[middle + 1];
        // Coordinates are 32-bit integers in units of 1e-7 degree. Two longitudes near 180 add up
        // to about 3.6 billion, more than 32 signed bits hold, so the sum is made in 64 bits.
        keys[e] = curve.key(osmium::Location{static_cast<int32_t>((int64_t{a.x()} + b.x()) / 2),
                                             static_cast<int32_t>((int64_t{a.y()} + b.y()) / 2)});
    }
    number_by_key(keys, &network->edge_order, &network->edge_id);
}

// A counting sort in two passes over the edges. For edge 0 from vertex 0 to 1 and edge 1 looping
// at 1, the counts become offsets 0, 1, 3 and incident_edge becomes 0, 0, 1. Both passes must skip
// the second end of a loop alike, or the offsets would not match the entries.
void link_incident_edges(Network *network)
{
    std::vector<uint32_t> &first = network->vertex_first_incident;
    first.assign(network->vertex_count() + 1, 0);
    for (size_t e = 0; e < network->edge_count(); ++e)
    {
        ++first[network->edge_source[e] + 1];
        if (network->edge_target[e] != network->edge_source[e])
            ++first[network->edge_target[e] + 1];
    }
    for (size_t v = 0; v < network->vertex_count(); ++v)
        first[v + 1] += first[v];
    network->incident_edge.resize(first.back());
    // Write positions that advance as the lists fill, copied so that the offsets in first stay
    // intact.
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t e = 0; e < network->edge_count(); ++e)
    {
        network->incident_edge[fill[network->edge_source[e]]++] = static_cast<uint32_t>(e);
        if (network->edge_target[e] != network->edge_source[e])
        {
            network->incident_edge[fill[network->edge_target[e]]++] = static_cast<uint32_t>(e);
        }
    }
}

}  // namespace

uint32_t Network::vertex_of_node(int64_t node) const
{
    // lower_bound stops at the first of equal ids, which gives a closed barrier's first vertex.
    auto it = std::lower_bound(vertex_node.begin(), vertex_node.end(), node);
    if (it == vertex_node.end() || *it != node)
        return no_index;
    return static_cast<uint32_t>(it - vertex_node.begin());
}

double edge_length_m(const RoutableWays &ways, const Network &network, uint32_t edge)
{
    double length = 0;
    for (uint32_t r = network.edge_first_ref[edge]; r < network.edge_last_ref[edge]; ++r)
    {
        length += haversine_m(ways.ref_location[r], ways.ref_location[r + 1]);
    }
    return length;
}

// Expects an empty network, since vertices and edges are appended. Numbering needs the cut edges
// as well as the vertices.
void build_network(const RoutableWays &ways, Network *network)
{
    std::vector<uint32_t> ref_vertex = find_vertices(ways, network);
    cut_edges(ways, ref_vertex, network);
    number_spatially(ways, network);
    link_incident_edges(network);
}

}  // namespace velmora_osm
