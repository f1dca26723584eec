/*
 * Picks the tags the profiles use out of a tag list and files their values by WayKey. A table
 * built at program start groups the known keys by first letter, and read_way_tags compares a tag
 * only with its own group.
 */
#include "way_tags.h"

#include <array>
#include <cstring>
#include <vector>

namespace velmora_osm
{

namespace
{

// Must keep the order and number of WayKey, whose values index this array.
const char *const key_names[way_key_count] = {
    "highway",
    "area",
    "junction",
    "name",
    "oneway",
    "oneway:bicycle",
    "oneway:foot",
    "cycleway",
    "cycleway:left",
    "cycleway:right",
    "cycleway:both",
    "maxspeed",
    "maxspeed:forward",
    "maxspeed:backward",
    "motorcar",
    "motor_vehicle",
    "vehicle",
    "access",
    "bicycle",
    "foot",
    "barrier",
    "bollard",
    "kerb",
};

// The keys by first letter, so that most tags cost one comparison.
struct KeysByFirstLetter
{
    std::array<std::vector<uint8_t>, 256> keys;
    KeysByFirstLetter()
    {
        for (int k = 0; k < way_key_count; ++k)
        {
            // The cast keeps the index from going negative where char is signed.
            keys[static_cast<unsigned char>(key_names[k][0])].push_back(static_cast<uint8_t>(k));
        }
    }
};

const KeysByFirstLetter keys_by_first_letter;

}  // namespace

const char *way_key_name(WayKey key)
{
    return key_names[static_cast<int>(key)];
}

void read_way_tags(const osmium::TagList &tags, WayTags *way_tags)
{
    // WayTags does not initialize its pointers, so absent keys depend on this reset.
    for (const char *&value : way_tags->value)
        value = nullptr;
    for (const osmium::Tag &tag : tags)
    {
        const char *key = tag.key();
        for (uint8_t k : keys_by_first_letter.keys[static_cast<unsigned char>(key[0])])
        {
            if (std::strcmp(key, key_names[k]) == 0)
            {
                // Points into the tag list without copying, so the values last only as long as it
                // does.
                way_tags->value[k] = tag.value();
                break;
            }
        }
    }
}

}  // namespace velmora_osm
