// What a travel mode may use: routable highway classes, access tags,
// one-way tags, speeds, and which restriction relations apply.
#pragma once

#include "options.h"
#include "way_tags.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora_osm
{

// The mode's name, as --profile takes it.
const char *mode_name(Mode mode);

// WayRule::access of a way open to the mode.
constexpr uint8_t no_restriction = 0;

// Access values that keep a way for trips that start or end on it (an
// address on a private street) but that through traffic should avoid:
// the tables keep such ways and say which value decided.  The same for
// every mode: a walker heading for a private house needs its drive too.
const char *restricted_access_value(uint8_t access);
constexpr uint8_t restricted_access_count = 6;

// How one routable way may be travelled.
struct WayRule
{
    uint8_t highway_class = 0;  // index into Profile::class_name
    bool forward = true;        // along the way's node order
    bool backward = true;
    float speed_forward_kmh = 0;
    float speed_backward_kmh = 0;
    bool maxspeed_unreadable = false;  // a maxspeed tag fell back to the class default
    uint8_t access = no_restriction;   // restricted access: index into restricted_values() + 1
};

class Profile
{
public:
    explicit Profile(Mode mode);

    // Fills rule and returns true when the way is routable in this mode.
    bool classify(const WayTags &tags, WayRule *rule) const;
    // True when a node with these tags is a barrier=* that this mode may
    // not pass: its own access tags decide first, then the barrier kind.
    bool barrier_closes(const WayTags &tags) const;

    const std::string &class_name(uint8_t highway_class) const { return classes_[highway_class].name; }

    Mode mode() const { return mode_; }
    bool has_restrictions() const { return !restriction_keys_.empty(); }
    // Restriction keys of this mode, the most specific first.
    const std::vector<std::string> &restriction_keys() const { return restriction_keys_; }
    // True when an except= value (a ';' list) exempts this mode.
    bool exempted_by(const char *except_value) const;

private:
    struct HighwayClass
    {
        std::string name;
        float speed_kmh;
        bool needs_mode_tag;  // routable only where the mode's own key allows it
    };
    enum class Access
    {
        allow,
        restricted,
        deny,
        undecided
    };

    // The decision of the most specific access key with a known value;
    // with restricted, *restricted_value is that value (WayRule::access).
    Access access_of(const WayTags &tags, uint8_t *restricted_value) const;
    bool read_oneway(const WayTags &tags, const char *highway, WayRule *rule) const;
    void read_speeds(const WayTags &tags, const HighwayClass &highway_class, WayRule *rule) const;

    Mode mode_;
    std::vector<HighwayClass> classes_;
    std::vector<WayKey> access_keys_;
    std::vector<std::string> restriction_keys_;
    std::vector<std::string> exempting_values_;
};

// Reads a maxspeed value in km/h: a number, a number with "mph" or
// "km/h".  Returns 0 for anything else (zone codes such as "DE:urban",
// "none", "walk", lists).
double parse_maxspeed_kmh(const char *text);

}  // namespace velmora_osm
