// The tables of a load: their definitions and their rows, written with
// COPY in id order.
#pragma once

#include "database.h"
#include "network_builder.h"
#include "profile.h"
#include "restriction_mapper.h"
#include "road_input.h"

#include <string>

namespace velmora_osm
{

struct TableNames
{
    std::string edges, vertices, restrictions;  // qualified and quoted
};

// geometry_type: PostGIS's qualified geometry type, or empty for none.
void create_tables(Database &db, const TableNames &tables, const std::string &geometry_type);
void copy_edges(Database &db, const std::string &table, const RoutableWays &ways, const Network &network,
                const Profile &profile, bool geometry);
void copy_vertices(Database &db, const std::string &table, const Network &network, bool geometry);
void copy_restrictions(Database &db, const std::string &table, const RestrictionResult &result);

}  // namespace velmora_osm
