// Turns restriction relations into rows of the restriction table, and
// counts the relations skipped per reason.
#pragma once

#include "network_builder.h"
#include "restriction_rows.h"
#include "road_input.h"
#include "skip_reason.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmora_osm
{

struct RestrictionResult
{
    std::vector<RestrictionRow> rows;  // ordered by target_id
    uint64_t loaded_relations = 0;
    std::array<std::vector<int64_t>, skip_reason_count> skipped;  // relation ids per reason
};

void map_restrictions(const std::vector<RestrictionRelation> &relations, const RoutableWays &ways,
                      const Network &network, RestrictionResult *result);

}  // namespace velmora_osm
