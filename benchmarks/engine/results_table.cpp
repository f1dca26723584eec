/*
 * Stores timings by case name while the benchmark library reports its runs, then turns them into a
 * printed comparison of the engine with its peer. ReportRuns fills the two timing maps and
 * set_peak_bytes the memory map; print_summary only reads them, so it has to come after both.
 * Names are joined as side, slash, case, and a name that matches no stored entry yields a
 * placeholder value instead of an error.
 */
#include "results_table.h"

#include <cmath>
#include <limits>

const char *const kBuildCase = "build";
const char *const kWholeCase = "build+search";
const char *const kFastestStatistic = "min";

namespace
{

// NaN carries through the subtractions and divisions of the summary, so a case that did not run
// shows as nan in each time derived from it.
constexpr double kNotRun = std::numeric_limits<double>::quiet_NaN();

std::string case_name(const char *side, const char *what)
{
    return std::string(side) + "/" + what;
}

}  // namespace

void ResultsTable::ReportRuns(const std::vector<Run> &runs)
{
    // The base class still prints its usual console lines; this override only adds the
    // bookkeeping.
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
    {
        if (run.error_occurred)
            continue;
        // The function name carries no aggregate suffix, so the repetitions of a case and their
        // aggregates share one key.
        const std::string &name = run.run_name.function_name;
        // The adjusted time is per iteration in the run's own unit; dividing by the units in a
        // second gives seconds. For 2000000 ns: 2000000 / 1e9 * 1e3 = 2 ms.
        double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        if (run.run_type == Run::RT_Iteration)
        {
            /* A single repetition gets no aggregates: it is both figures. */
            median_ms_.emplace(name, ms);
            fastest_ms_.emplace(name, ms);
        }
        else if (run.aggregate_name == "median")
        {
            // Assignment replaces the value that emplace stored from the first repetition.
            median_ms_[name] = ms;
        }
        else if (run.aggregate_name == kFastestStatistic)
        {
            fastest_ms_[name] = ms;
        }
    }
}

namespace
{

double lookup(const std::map<std::string, double> &figures, const std::string &name)
{
    auto it = figures.find(name);
    return it == figures.end() ? kNotRun : it->second;
}

}  // namespace

double ResultsTable::median_ms(const std::string &name) const
{
    return lookup(median_ms_, name);
}

double ResultsTable::fastest_ms(const std::string &name) const
{
    return lookup(fastest_ms_, name);
}

void ResultsTable::set_peak_bytes(const std::string &name, long long bytes)
{
    peak_bytes_[name] = bytes;
}

long long ResultsTable::peak_bytes(const std::string &name) const
{
    // A peak starts at zero and only rises, so -1 cannot be mistaken for a measured one.
    auto it = peak_bytes_.find(name);
    return it == peak_bytes_.end() ? -1 : it->second;
}

void ResultsTable::print_summary(FILE *out, size_t edge_count) const
{
    struct Figures
    {
        double build, search, whole, build_bytes, whole_bytes;
    };
    auto figures = [&](const char *side) {
        Figures f;
        f.build = median_ms(case_name(side, kBuildCase));
        f.whole = median_ms(case_name(side, kWholeCase));
        // A difference of two medians, not a median of differences: 120 ms for both and 80 ms for
        // the build give 40 ms of search.
        f.search = f.whole - f.build;
        f.build_bytes = static_cast<double>(peak_bytes(case_name(side, kBuildCase))) / edge_count;
        f.whole_bytes = static_cast<double>(peak_bytes(case_name(side, kWholeCase))) / edge_count;
        return f;
    };
    // The unit is two characters wide in every call, "ms" or two blanks, which keeps the ratio
    // rows aligned with the 14-character headings.
    auto row = [out](const char *label, const Figures &f, const char *unit) {
        fprintf(out, "%-28s %12.2f%s %12.2f%s %12.2f%s %14.1f %14.1f\n", label, f.build, unit, f.search, unit,
                f.whole, unit, f.build_bytes, f.whole_bytes);
    };
    Figures engine = figures("engine_vertex");
    Figures peer = figures("peer");
    /* Edge requests are reckoned against the vertex request's build. */
    Figures edge_mode = figures("engine_edge");
    edge_mode.build = engine.build;
    edge_mode.search = edge_mode.whole - engine.build;
    edge_mode.build_bytes = engine.build_bytes;
    // Filled by position, so the order must follow the fields of Figures.
    Figures ratio{engine.build / peer.build, engine.search / peer.search, engine.whole / peer.whole,
                  engine.build_bytes / peer.build_bytes, engine.whole_bytes / peer.whole_bytes};

    fprintf(out,
            "\nmedian wall time; search = build+search - build; "
            "peak = heap bytes per input edge above what lived before the call\n");
    fprintf(out, "%-28s %14s %14s %14s %14s %14s\n", "", "build", "search", "build+search", "peak (build)",
            "peak (both)");
    row("engine, vertex to vertex", engine, "ms");
    row("peer (Boost.Graph)", peer, "ms");
    row("engine / peer", ratio, "  ");
    row("engine, edge to edge (*)", edge_mode, "ms");
    Figures shuffled = figures("engine_vertex_shuffled");
    Figures shuffled_ratio{shuffled.build / engine.build, shuffled.search / engine.search,
                           shuffled.whole / engine.whole, shuffled.build_bytes / engine.build_bytes,
                           shuffled.whole_bytes / engine.whole_bytes};
    row("engine, shuffled rows", shuffled, "ms");
    row("shuffled / ordered", shuffled_ratio, "  ");
    fprintf(out,
            "(*) build as for the vertex request: same graph and rule table, "
            "four virtual edges more\n");
    auto fastest = [this](const char *side, const char *what) { return fastest_ms(case_name(side, what)); };
    double fast_build = fastest("engine_vertex", kBuildCase) / fastest("peer", kBuildCase);
    double fast_whole = fastest("engine_vertex", kWholeCase) / fastest("peer", kWholeCase);
    // The fastest search is derived as in the table, as the fastest whole run less the fastest
    // build, separately for each side.
    double fast_search = (fastest("engine_vertex", kWholeCase) - fastest("engine_vertex", kBuildCase)) /
        (fastest("peer", kWholeCase) - fastest("peer", kBuildCase));
    fprintf(out, "engine / peer from the fastest runs: build %.2f, search %.2f, build+search %.2f\n",
            fast_build, fast_search, fast_whole);
    // The targets are printed for the reader to compare; missing one changes no result. The time
    // ratios here come from the medians, not from the fastest runs.
    fprintf(out,
            "\ntargets: engine/peer build+search <= 0.50 (now %.2f); "
            "engine peak <= 160 B/edge (now %.1f); shuffled/ordered build+search <= 1.10 (now %.2f)\n",
            ratio.whole, engine.whole_bytes, shuffled_ratio.whole);
}
