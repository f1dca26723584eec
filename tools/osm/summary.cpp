/*
 * Prints the closing report of a load on standard error and keeps the phase times that end it. One
 * PhaseClock runs through the load, with lap called as each phase ends, and then goes to
 * print_summary together with a filled LoadSummary. Printing changes neither of them; totals over
 * access values and skip reasons are added up on the way.
 */
#include "summary.h"

#include <cinttypes>
#include <cstdio>

namespace velmora_osm
{

namespace
{
constexpr size_t ids_listed_without_verbose = 10;
}

void PhaseClock::lap(const char *name)
{
    // One reading is both the end of this phase and the start of the next, so no time is lost
    // between them.
    auto now = std::chrono::steady_clock::now();
    phases_.emplace_back(name, std::chrono::duration<double>(now - phase_start_).count());
    phase_start_ = now;
}

// Counts from construction to this call, so time after the last lap is included though no phase
// holds it.
double PhaseClock::total_seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void print_summary(const LoadSummary &s, const PhaseClock &clock, bool verbose)
{
    const ReadCounts &c = s.counts;
    std::fprintf(stderr, "velmora-osm: loaded %s (profile %s)\n", s.tables.c_str(), s.profile);
    std::fprintf(stderr, "  nodes read                 %" PRIu64 "\n", c.nodes);
    std::fprintf(stderr, "  ways read                  %" PRIu64 "\n", c.ways);
    std::fprintf(stderr, "  routable ways              %" PRIu64 "\n", c.routable_ways);
    std::fprintf(stderr, "  ways cut at missing nodes  %" PRIu64 " (%" PRIu64 " missing node references)\n",
                 c.ways_cut, c.missing_node_refs);
    std::fprintf(stderr, "  maxspeed fallbacks         %" PRIu64 "\n", c.maxspeed_fallbacks);
    uint64_t restricted = 0;
    for (uint64_t n : c.restricted_ways)
        restricted += n;
    std::fprintf(stderr, "  restricted-access ways     %" PRIu64, restricted);
    // The first nonzero count opens the parenthesis and later ones follow a comma: counts 3, 0, 2
    // give a total of 5 and two entries. With a total of 0 nothing was opened, so only the newline
    // is printed.
    const char *separator = " (";
    for (uint8_t a = 0; a < restricted_access_count; ++a)
    {
        if (c.restricted_ways[a] == 0)
            continue;
        // Slot a counts access value a + 1, matching how WayReader::way fills the array.
        std::fprintf(stderr, "%s%s %" PRIu64, separator, restricted_access_value(a + 1),
                     c.restricted_ways[a]);
        separator = ", ";
    }
    std::fputs(restricted ? "), kept with access set\n" : "\n", stderr);
    std::fprintf(stderr,
                 "  barriers                   %" PRIu64
                 " read, %zu closed to this profile, %zu closed a passage\n",
                 c.barrier_nodes, s.closed_barriers, s.barriers_closing);
    std::fprintf(stderr, "  edges                      %zu\n", s.edges);
    std::fprintf(stderr, "  vertices                   %zu\n", s.vertices);

    // Must point to a result by now: the field starts out null and is dereferenced untested.
    const RestrictionResult &r = *s.restrictions;
    size_t skipped = 0;
    for (const auto &ids : r.skipped)
        skipped += ids.size();
    std::fprintf(stderr,
                 "  restriction relations      %" PRIu64 " read, %" PRIu64 " loaded, %zu skipped, %" PRIu64
                 " not for this profile%s\n",
                 c.restriction_relations, r.loaded_relations, skipped, c.other_mode_relations,
                 s.restrictions_apply ? "" : " (turn restrictions do not apply to walkers)");
    std::fprintf(stderr, "  restrictions loaded        %zu rows\n", r.rows.size());
    for (size_t reason = 0; reason < skip_reason_count; ++reason)
    {
        const std::vector<int64_t> &ids = r.skipped[reason];
        if (ids.empty())
            continue;
        std::fprintf(stderr, "  skipped, %s: %zu:", skip_reason_text(static_cast<SkipReason>(reason)),
                     ids.size());
        // Of 25 ids, 10 are listed without verbose and the line says that more exist; 10 or fewer
        // are listed in full either way.
        size_t shown = verbose ? ids.size() : std::min(ids.size(), ids_listed_without_verbose);
        for (size_t i = 0; i < shown; ++i)
            std::fprintf(stderr, " %" PRId64, ids[i]);
        if (shown < ids.size())
            std::fprintf(stderr, " ... (--verbose lists all)");
        std::fputc('\n', stderr);
    }
    std::fprintf(stderr, "  time                      ");
    for (const auto &phase : clock.phases())
    {
        std::fprintf(stderr, " %s %.2f s,", phase.first.c_str(), phase.second);
    }
    std::fprintf(stderr, " total %.2f s\n", clock.total_seconds());
}

}  // namespace velmora_osm
