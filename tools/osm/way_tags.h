// The tags of a way (or of a barrier node) that the profiles read, found
// in one pass over its tag list.
#pragma once

#include <osmium/tags/taglist.hpp>

#include <cstdint>

namespace velmora_osm
{

enum class WayKey : uint8_t
{
    highway,
    area,
    junction,
    name,
    oneway,
    oneway_bicycle,
    oneway_foot,
    cycleway,
    cycleway_left,
    cycleway_right,
    cycleway_both,
    maxspeed,
    maxspeed_forward,
    maxspeed_backward,
    motorcar,
    motor_vehicle,
    vehicle,
    access,
    bicycle,
    foot,
    barrier,
    bollard,
    kerb,
};
constexpr int way_key_count = 23;

const char *way_key_name(WayKey key);

struct WayTags
{
    const char *value[way_key_count];  // nullptr where the way lacks the key
    const char *get(WayKey key) const { return value[static_cast<int>(key)]; }
};

void read_way_tags(const osmium::TagList &tags, WayTags *way_tags);

}  // namespace velmora_osm
