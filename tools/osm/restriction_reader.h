// The reading pass's handler for relations: keeps the restriction
// relations that apply to the profile's mode.
#pragma once

#include "profile.h"
#include "road_input.h"

#include <osmium/handler.hpp>
#include <osmium/osm/relation.hpp>

#include <vector>

namespace velmora_osm
{

class RestrictionReader : public osmium::handler::Handler
{
public:
    RestrictionReader(const Profile &profile, std::vector<RestrictionRelation> *relations, ReadCounts *counts)
        : profile_(profile),
          relations_(*relations),
          counts_(*counts)
    {
    }

    void relation(const osmium::Relation &relation);

private:
    const Profile &profile_;
    std::vector<RestrictionRelation> &relations_;
    ReadCounts &counts_;
};

}  // namespace velmora_osm
