// The reading pass's handler for nodes and ways: notes the barrier nodes
// that the profile may not pass (a sorted file has its nodes before its
// ways) and keeps every way that is routable in the profile, with its
// node locations, cut at those barriers.
#pragma once

#include "profile.h"
#include "road_input.h"

#include <osmium/handler.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/way.hpp>

namespace velmora_osm
{

class WayReader : public osmium::handler::Handler
{
public:
    WayReader(const Profile &profile, RoutableWays *ways, ReadCounts *counts)
        : profile_(profile),
          ways_(*ways),
          counts_(*counts)
    {
    }

    void node(const osmium::Node &node);
    void way(const osmium::Way &way);

private:
    void close_piece(size_t piece_start);
    void push_ref(const osmium::NodeRef &ref);

    bool barriers_sorted_ = true;

    const Profile &profile_;
    RoutableWays &ways_;
    ReadCounts &counts_;
};

}  // namespace velmora_osm
