// The rows of the restriction table that one rule over a found chain
// makes: the edge entered (target_id), the edges just before it nearest
// first (via_path) and the cost added (forbidden_cost).
#pragma once

#include "network_builder.h"
#include "restriction_tags.h"
#include "road_input.h"
#include "via_way_chain.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora_osm
{

constexpr double forbidden_cost = 1e15;

struct RestrictionRow
{
    uint32_t target_id;
    std::string via_path;
    int64_t osm_relation_id;
    std::string restriction;
    std::string condition;
    bool has_condition;
};

// no_*: the to-edge entered after the chain.  only_*: every other edge
// leaving a vertex of the chain, entered after the part of the chain
// that leads there.
void add_rows(const RoutableWays &ways, const Network &network, const ViaChain &chain,
              const RestrictionRule &rule, int64_t relation_id, std::vector<RestrictionRow> *rows);

}  // namespace velmora_osm
