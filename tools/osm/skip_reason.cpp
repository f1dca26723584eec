/*
 * Gives each skip reason its wording for people to read.
 */
#include "skip_reason.h"

namespace velmora_osm
{

const char *skip_reason_text(SkipReason reason)
{
    // There is no default label, so compilers that check enum switches can point out a reason
    // added without a text. A new reason also needs skip_reason_count raised, because
    // map_restrictions uses the value as an array index.
    switch (reason)
    {
    case SkipReason::missing_member: return "member missing from the file or not routable";
    case SkipReason::bad_members: return "wrong members (roles, types or counts)";
    case SkipReason::unknown_value: return "unknown restriction value";
    case SkipReason::not_connected: return "members do not meet at the via";
    case SkipReason::via_inside_way: return "from/to way does not start or end at the via node";
    case SkipReason::ambiguous: return "members connect in more than one way";
    case SkipReason::wrong_direction: return "one-way streets make the turn impossible";
    case SkipReason::chain_too_long: return "more than five edges from the from-way to the to-way";
    case SkipReason::closed_barrier: return "the turn crosses a barrier closed to the profile";
    }
    // Reached only by a value that is none of the enumerators; the caller still gets a string
    // rather than null.
    return "";
}

}  // namespace velmora_osm
