// Why a restriction relation is not loaded; the summary counts and lists
// the relations per reason.
#pragma once

#include <cstddef>

namespace velmora_osm
{

enum class SkipReason
{
    missing_member,
    bad_members,
    unknown_value,
    not_connected,
    via_inside_way,
    ambiguous,
    wrong_direction,
    chain_too_long,
    closed_barrier,
};
constexpr size_t skip_reason_count = 9;
const char *skip_reason_text(SkipReason reason);

}  // namespace velmora_osm
