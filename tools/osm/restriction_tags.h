// The values of a restriction relation's tags: the plain restriction and
// each "value @ condition" of the conditional one.
#pragma once

#include "road_input.h"

#include <string>
#include <vector>

namespace velmora_osm
{

struct RestrictionRule
{
    std::string value;      // no_left_turn, only_straight_on, ...
    std::string condition;  // as tagged, trimmed
    bool has_condition;
};

// Appends the relation's rules.  False for a value that is not a known
// restriction, a conditional part without '@' or a relation without rules.
bool read_rules(const RestrictionRelation &relation, std::vector<RestrictionRule> *rules);

// only_*: every other way out is forbidden; no_*: this one is.
bool is_only(const std::string &value);

}  // namespace velmora_osm
