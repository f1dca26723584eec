/*
 * Decides what one mode of travel may use: which ways, in which directions, at what speed, and
 * which barriers stop it. The constructor fills the class and key lists for the mode, and the
 * const methods then only read them. classify takes a way through tests of class, area, access,
 * mode tag and direction, where a failure rejects the way, and sets the speeds last.
 * barrier_closes shares access_of with it, so access values are read alike on ways and barriers.
 */
#include "profile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora_osm
{

namespace
{

struct ClassSpeed
{
    const char *name;
    float speed_kmh;
};

// The car classes with their default speeds (km/h).
const ClassSpeed car_classes[] = {
    {"motorway", 90},      {"motorway_link", 45}, {"trunk", 85},        {"trunk_link", 40},
    {"primary", 65},       {"primary_link", 30},  {"secondary", 55},    {"secondary_link", 25},
    {"tertiary", 40},      {"tertiary_link", 20}, {"unclassified", 25}, {"residential", 25},
    {"living_street", 10}, {"service", 15},
};

// Compares only the first letters, so motorway_link and trunk_link count as well.
bool is_fast_road(const char *name)
{
    return std::strncmp(name, "motorway", 8) == 0 || std::strncmp(name, "trunk", 5) == 0;
}

const char *const denying_values[] = {
    "no", "agricultural", "forestry", "emergency", "psv", "bus", "taxi", "military", "official",
};

// The position plus one is the code stored in WayRule::access: private is 1, residents is 6.
// Reordering the list changes the codes, and both access_of and restricted_access_value depend on
// it.
const char *const restricted_values[restricted_access_count] = {
    "private", "destination", "customers", "delivery", "permit", "residents",
};

// Barriers that cars pass as a rule (the gate is open, or paid, or
// checked); every other barrier=* value stops a car.  Bicycles and
// walkers pass all but the barriers no one passes.
const char *const car_passable_barriers[] = {
    "gate",     "lift_gate",  "toll_booth",        "border_control", "cattle_grid",
    "entrance", "sally_port", "height_restrictor", "arch",           "no",
};
// Used for bicycle and foot only; for a car these values close simply by not being in the passable
// list.
const char *const impassable_barriers[] = {"yes", "wall", "fence"};

// A missing tag arrives as null and equals nothing, so callers can compare without testing first.
// Only a may be null.
bool equals(const char *a, const char *b)
{
    return a && std::strcmp(a, b) == 0;
}

template <size_t n>
bool is_one_of(const char *value, const char *const (&list)[n])
{
    for (const char *item : list)
    {
        if (equals(value, item))
            return true;
    }
    return false;
}

// One-way values: +1 along the way, -1 against it, 0 both ways, 2 not
// routable (reversible), 3 not a one-way value.
int oneway_value(const char *value)
{
    // A missing tag and an unknown value give the same 3, which sends the caller on to the next,
    // more general tag.
    if (!value)
        return 3;
    if (equals(value, "yes") || equals(value, "true") || equals(value, "1"))
        return 1;
    if (equals(value, "-1") || equals(value, "reverse"))
        return -1;
    if (equals(value, "no") || equals(value, "false") || equals(value, "0"))
        return 0;
    if (equals(value, "reversible") || equals(value, "alternating"))
        return 2;
    return 3;
}

}  // namespace

// Returns 0 for anything that is not a positive number with a known unit, so 0 means unreadable
// and not a limit. "30 mph" gives 30 * 1.609344 = 48.28 and "50" gives 50, while "none" has no
// number and "50;30" leaves ";30" over.
double parse_maxspeed_kmh(const char *text)
{
    if (!text)
        return 0;
    char *end = nullptr;
    double value = std::strtod(text, &end);
    // strtod also accepts "nan" and "inf". The negated comparison catches NaN, which is not
    // greater than 0, and isfinite catches infinity.
    if (end == text || !(value > 0) || !std::isfinite(value))
        return 0;
    while (*end == ' ')
        ++end;
    if (*end == '\0' || std::strcmp(end, "km/h") == 0 || std::strcmp(end, "kmh") == 0 ||
        std::strcmp(end, "kph") == 0)
    {
        return value;
    }
    if (std::strcmp(end, "mph") == 0)
        return value * 1.609344;
    return 0;
}

const char *restricted_access_value(uint8_t access)
{
    // Codes start at 1, hence the - 1. Anything outside the list gives an empty string instead of
    // reading past the array.
    return access == no_restriction || access > restricted_access_count ? "" : restricted_values[access - 1];
}

const char *mode_name(Mode mode)
{
    switch (mode)
    {
    case Mode::car: return "car";
    case Mode::bicycle: return "bicycle";
    case Mode::foot: return "foot";
    }
    return "car";
}

Profile::Profile(Mode mode) : mode_(mode)
{
    switch (mode)
    {
    case Mode::car:
        for (const ClassSpeed &c : car_classes)
            classes_.push_back({c.name, c.speed_kmh, false});
        // Ordered from the most specific key to the most general, because access_of stops at the
        // first one that decides.
        access_keys_ = {WayKey::motorcar, WayKey::motor_vehicle, WayKey::vehicle, WayKey::access};
        restriction_keys_ = {"restriction:motorcar", "restriction:motor_vehicle", "restriction:vehicle",
                             "restriction"};
        exempting_values_ = {"motorcar", "motor_vehicle", "vehicle"};
        break;
    case Mode::bicycle:
        for (const ClassSpeed &c : car_classes)
        {
            if (!is_fast_road(c.name))
                classes_.push_back({c.name, 15, false});
        }
        classes_.push_back({"cycleway", 15, false});
        // The true marks classes that need an explicit tag for bicycles; classify turns them down
        // otherwise.
        for (const char *name : {"path", "track", "pedestrian"})
        {
            classes_.push_back({name, 15, true});
        }
        access_keys_ = {WayKey::bicycle, WayKey::vehicle, WayKey::access};
        restriction_keys_ = {"restriction:bicycle", "restriction:vehicle", "restriction"};
        exempting_values_ = {"bicycle", "vehicle"};
        break;
    case Mode::foot:
        for (const ClassSpeed &c : car_classes)
        {
            if (!is_fast_road(c.name))
                classes_.push_back({c.name, 5, false});
        }
        for (const char *name : {"footway", "pedestrian", "steps", "path", "track"})
        {
            classes_.push_back({name, 5, false});
        }
        // Restriction keys and exempting values stay empty for walkers.
        access_keys_ = {WayKey::foot, WayKey::access};
        break;
    }
}

// The first key with a known value wins: motorcar=yes with access=private allows a car, while
// motorcar=unknown with access=private is restricted. *restricted_value is written only for
// Access::restricted, so the caller must set it beforehand.
Profile::Access Profile::access_of(const WayTags &tags, uint8_t *restricted_value) const
{
    for (WayKey key : access_keys_)
    {
        const char *value = tags.get(key);
        if (!value)
            continue;
        if (equals(value, "yes") || equals(value, "permissive") || equals(value, "designated") ||
            equals(value, way_key_name(key)))
        {
            return Access::allow;
        }
        if (is_one_of(value, denying_values))
            return Access::deny;
        for (uint8_t r = 0; r < restricted_access_count; ++r)
        {
            if (equals(value, restricted_values[r]))
            {
                *restricted_value = static_cast<uint8_t>(r + 1);
                return Access::restricted;
            }
        }
        // Values outside both lists ("unknown", "limited", ...) leave the
        // decision to the next, more general key.
    }
    return Access::undecided;
}

// Works with the codes of oneway_value, starting from 3 for nothing said. Returns false when the
// way cannot be used because its direction changes.
bool Profile::read_oneway(const WayTags &tags, const char *highway, WayRule *rule) const
{
    int direction = 3;
    if (mode_ == Mode::foot)
    {
        direction = oneway_value(tags.get(WayKey::oneway_foot));
        // A reversible value does not shut walkers out; it is treated as no statement, which
        // leaves both directions open.
        if (direction == 2)
            direction = 3;
    }
    else
    {
        if (mode_ == Mode::bicycle)
            direction = oneway_value(tags.get(WayKey::oneway_bicycle));
        // The bicycle tag has precedence, so oneway=yes with oneway:bicycle=no stays open both
        // ways for bicycles.
        if (direction == 3)
            direction = oneway_value(tags.get(WayKey::oneway));
        if (direction == 3)
        {
            // Implied directions count only when no one-way tag decided: a roundabout tagged
            // oneway=no keeps 0. The class must be motorway itself, so motorway_link needs its own
            // tag.
            const char *junction = tags.get(WayKey::junction);
            if (equals(junction, "roundabout") || equals(junction, "circular") || equals(highway, "motorway"))
            {
                direction = 1;
            }
        }
        if (direction == 2)
            return false;
        // Only ways open in a single direction are looked at. With oneway=yes and
        // cycleway=opposite_lane, the prefix matches and the direction goes from 1 to 0.
        if (mode_ == Mode::bicycle && direction != 0 && direction != 3)
        {
            for (WayKey key :
                 {WayKey::cycleway, WayKey::cycleway_left, WayKey::cycleway_right, WayKey::cycleway_both})
            {
                const char *value = tags.get(key);
                if (value && std::strncmp(value, "opposite", 8) == 0)
                    direction = 0;
            }
        }
    }
    // 1 leaves only forward, -1 only backward, and both 0 and 3 leave the two directions open.
    rule->forward = direction != -1;
    rule->backward = direction != 1;
    return true;
}

void Profile::read_speeds(const WayTags &tags, const HighwayClass &highway_class, WayRule *rule) const
{
    // The class speed is set first and stays wherever no readable maxspeed replaces it, and
    // throughout for bicycle and foot.
    rule->speed_forward_kmh = rule->speed_backward_kmh = highway_class.speed_kmh;
    rule->maxspeed_unreadable = false;
    if (mode_ != Mode::car)
        return;
    // maxspeed:forward and maxspeed:backward refine maxspeed per direction.
    const char *both = tags.get(WayKey::maxspeed);
    const char *forward = tags.get(WayKey::maxspeed_forward);
    const char *backward = tags.get(WayKey::maxspeed_backward);
    auto apply = [&](const char *text, float *speed) {
        if (!text)
            return;
        double kmh = parse_maxspeed_kmh(text);
        if (kmh > 0)
        {
            *speed = static_cast<float>(kmh);
        }
        else
        {
            rule->maxspeed_unreadable = true;
        }
    };
    // A directional tag hides maxspeed even when it cannot be read. On a residential way,
    // maxspeed=50 with maxspeed:forward=signals gives 25 forward, 50 backward and sets
    // maxspeed_unreadable.
    apply(forward ? forward : both, &rule->speed_forward_kmh);
    apply(backward ? backward : both, &rule->speed_backward_kmh);
}

// The rule is filled in step by step, so its contents count only when the result is true.
bool Profile::classify(const WayTags &tags, WayRule *rule) const
{
    const char *highway = tags.get(WayKey::highway);
    if (!highway)
        return false;
    size_t index = 0;
    while (index < classes_.size() && !equals(highway, classes_[index].name.c_str()))
        ++index;
    if (index == classes_.size())
        return false;
    if (equals(tags.get(WayKey::area), "yes"))
        return false;
    const HighwayClass &highway_class = classes_[index];

    // Must come before access_of, which leaves the field alone unless it finds a restricted value.
    rule->access = no_restriction;
    if (access_of(tags, &rule->access) == Access::deny)
        return false;
    if (highway_class.needs_mode_tag)
    {
        // The front key is the most specific one, bicycle here. A general access=yes is therefore
        // not enough to open a path.
        const char *own = tags.get(access_keys_.front());
        if (!(equals(own, "yes") || equals(own, "designated") || equals(own, "permissive")))
        {
            return false;
        }
    }
    if (!read_oneway(tags, highway, rule))
        return false;
    // The index into classes_ is stored in 8 bits, so the list must not grow beyond 256 entries.
    rule->highway_class = static_cast<uint8_t>(index);
    read_speeds(tags, highway_class, rule);
    return true;
}

bool Profile::barrier_closes(const WayTags &tags) const
{
    const char *barrier = tags.get(WayKey::barrier);
    if (!barrier)
        return false;
    // A restricted barrier (a private gate) is passed: it leads to the
    // ways behind it, which carry the restriction and its price.
    uint8_t restricted_value = no_restriction;
    // Access tags come before the barrier's type: a bollard tagged motor_vehicle=yes lets cars
    // through, and a gate tagged access=no stops them.
    switch (access_of(tags, &restricted_value))
    {
    case Access::allow:
    case Access::restricted: return false;
    case Access::deny: return true;
    case Access::undecided: break;
    }
    if (mode_ != Mode::car)
        return is_one_of(barrier, impassable_barriers);
    if (is_one_of(barrier, car_passable_barriers))
        return false;
    // Rising bollards let cars through, and so do lowered or flush kerbs.
    if (equals(barrier, "bollard") && equals(tags.get(WayKey::bollard), "rising"))
        return false;
    const char *kerb = tags.get(WayKey::kerb);
    // What is left closes for cars, including unknown barrier values and a kerb without a kerb
    // tag.
    return !(equals(barrier, "kerb") && (equals(kerb, "lowered") || equals(kerb, "flush")));
}

// Splits the value at semicolons and trims blanks. In "psv; bicycle" the second item runs from 5
// to 11, which gives "bicycle" and exempts a bicycle profile. Items must match exactly, including
// case.
bool Profile::exempted_by(const char *except_value) const
{
    if (!except_value)
        return false;
    std::string list = except_value;
    size_t start = 0;
    while (start <= list.size())
    {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        size_t first = list.find_first_not_of(' ', start);
        // When end is 0, for an empty string or a leading semicolon, end - 1 would wrap around to
        // the largest size_t.
        size_t last = list.find_last_not_of(' ', end == 0 ? 0 : end - 1);
        // For a blank item the search runs on to the semicolon or beyond, so first < end fails and
        // the item is skipped.
        if (first != std::string::npos && first < end && last >= first)
        {
            std::string item = list.substr(first, last - first + 1);
            for (const std::string &exempt : exempting_values_)
            {
                if (item == exempt)
                    return true;
            }
        }
        // After the last item this is size() + 1, which ends the loop.
        start = end + 1;
    }
    return false;
}

}  // namespace velmora_osm
