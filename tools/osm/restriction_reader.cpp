/*
 * Filters the relations that osmium hands over one by one: those typed as restriction, tagged for
 * the mode and not exempted are copied into RestrictionRelation entries, and counters show how
 * many were seen and set aside. Values and member counts are not judged here; read_rules and
 * sort_members do that later.
 */
#include "restriction_reader.h"

#include <cstring>

namespace velmora_osm
{

namespace
{

// The value of the first of keys (each with suffix) that the tags have.
const char *most_specific(const osmium::TagList &tags, const std::vector<std::string> &keys,
                          const char *suffix)
{
    std::string key;
    // The keys run from the most to the least specific, so the first hit wins even if a more
    // general key says something else.
    for (const std::string &base : keys)
    {
        key = base;
        key += suffix;
        if (const char *value = tags.get_value_by_key(key.c_str()))
            return value;
    }
    return nullptr;
}

}  // namespace

void RestrictionReader::relation(const osmium::Relation &relation)
{
    ++counts_.relations;
    const osmium::TagList &tags = relation.tags();
    const char *type = tags.get_value_by_key("type");
    if (!type || std::strcmp(type, "restriction") != 0)
        return;
    ++counts_.restriction_relations;

    const char *plain = most_specific(tags, profile_.restriction_keys(), "");
    // Looked up apart from the plain value, so the two may come from different keys, and both are
    // then kept.
    const char *conditional = most_specific(tags, profile_.restriction_keys(), ":conditional");
    if ((!plain && !conditional) || profile_.exempted_by(tags.get_value_by_key("except")))
    {
        ++counts_.other_mode_relations;
        return;
    }

    // The tag values point into osmium's buffer, which this handler does not own, so they are
    // copied into strings.
    RestrictionRelation kept;
    kept.osm_id = relation.id();
    if (plain)
        kept.restriction = plain;
    if (conditional)
        kept.conditional = conditional;
    for (const osmium::RelationMember &member : relation.members())
    {
        MemberRole role;
        if (std::strcmp(member.role(), "from") == 0)
        {
            role = MemberRole::from;
        }
        else if (std::strcmp(member.role(), "via") == 0)
        {
            role = MemberRole::via;
        }
        else if (std::strcmp(member.role(), "to") == 0)
        {
            role = MemberRole::to;
        }
        else
        {
            continue;  // location_hint and the like say nothing about the turn
        }
        if (member.type() != osmium::item_type::way && member.type() != osmium::item_type::node)
        {
            // The member is dropped but the flag stays, and sort_members rejects the relation for
            // it. Members with other roles never get this far, whatever their type.
            kept.bad_member_type = true;
            continue;
        }
        kept.members.push_back({role, member.type() == osmium::item_type::way, member.ref()});
    }
    relations_.push_back(std::move(kept));
}

}  // namespace velmora_osm
