// Turns restriction relations into rows of the restriction table: the
// edge entered (target_id), the edges just before it nearest first
// (via_path) and the cost added (1e15, a forbidden step).
#pragma once

#include "network_builder.h"
#include "road_input.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora_osm {

constexpr double forbidden_cost = 1e15;
constexpr size_t max_via_path_edges = 5;

struct RestrictionRow {
    uint32_t target_id;
    std::string via_path;
    int64_t osm_relation_id;
    std::string restriction;
    std::string condition;
    bool has_condition;
};

enum class SkipReason {
    missing_member,
    bad_members,
    unknown_value,
    not_connected,
    via_inside_way,
    ambiguous,
    wrong_direction,
    chain_too_long,
};
constexpr size_t skip_reason_count = 8;
const char* skip_reason_text(SkipReason reason);

struct RestrictionResult {
    std::vector<RestrictionRow> rows;  // ordered by target_id
    uint64_t loaded_relations = 0;
    std::array<std::vector<int64_t>, skip_reason_count> skipped;  // relation ids per reason
};

void map_restrictions(const std::vector<RestrictionRelation>& relations, const RoutableWays& ways,
                      const Network& network, RestrictionResult* result);

}  // namespace velmora_osm
