// The report printed on standard error after a load.
#pragma once

#include "restriction_mapper.h"
#include "road_input.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmora_osm
{

class PhaseClock
{
public:
    PhaseClock() : start_(std::chrono::steady_clock::now()), phase_start_(start_) {}
    // Ends the current phase under name.
    void lap(const char *name);
    double total_seconds() const;
    const std::vector<std::pair<std::string, double>> &phases() const { return phases_; }

private:
    // The order here matters: phase_start_ is initialized from start_, so it must be declared
    // after it.
    std::chrono::steady_clock::time_point start_, phase_start_;
    std::vector<std::pair<std::string, double>> phases_;
};

struct LoadSummary
{
    std::string tables;
    const char *profile = "";
    ReadCounts counts;
    size_t edges = 0;
    size_t vertices = 0;
    size_t closed_barriers = 0;   // barrier nodes the profile may not pass
    size_t barriers_closing = 0;  // of those, where two or more way ends meet
    const RestrictionResult *restrictions = nullptr;
    bool restrictions_apply = true;
};

void print_summary(const LoadSummary &summary, const PhaseClock &clock, bool verbose);

}  // namespace velmora_osm
