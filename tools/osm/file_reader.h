// The reading pass over an OpenStreetMap file.
#pragma once

#include "options.h"
#include "profile.h"
#include "road_input.h"

#include <vector>

namespace velmora_osm
{

struct FileData
{
    RoutableWays ways;
    std::vector<RestrictionRelation> relations;
    ReadCounts counts;
};

// Reads the file; a file that cannot be read throws LoadError.
void read_input(const Options &options, const Profile &profile, FileData *data);

}  // namespace velmora_osm
