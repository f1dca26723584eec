// Verdicts on an engine's answer to one request, for the randomized and
// hand-worked route tests: what is wrong with it, or nothing.
#ifndef VELMORA_TEST_ROUTE_JUDGE_H
#define VELMORA_TEST_ROUTE_JUDGE_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "exact_search.h"
#include "random_trsp_case.h"
#include "route_certificate.h"

// The failure message a request with this presence must end with when no
// route exists.
std::string expectedMessage(RouteModel::Presence presence);

// Lines indented for a failure report.
std::string joined(const std::vector<std::string> &lines);

// Against a known optimum: the engine must fail exactly when there is no
// route, with the message that says why; otherwise its rows must be a
// valid route priced step by step by the model, whose total is the optimum.
std::string judgeAgainstOptimum(const RouteModel &model, const ExactAnswer &exact,
                                const TrspOutcome &outcome);

// Without a known optimum: a failure must be the one the request's
// presence calls for (with negative rule costs, also a stopped runaway
// search or a predecessor cycle); rows must be a valid route, priced as
// `pricing` says.
std::string judgeWalk(const RouteModel &model, const TrspOutcome &outcome, RowPricing pricing);

// A request worked out by hand, with the answer both an oracle and the
// engine must give (the cost only when one is found).
struct KnownAnswer
{
    const char *name;
    TrspCase request;
    ExactAnswer::Kind kind;
    double cost;
};

void PrintTo(const KnownAnswer &known, std::ostream *out);

// Runs `check` on the seeds from `firstSeed` on, stopping after ten
// failures; a check returns what is wrong, or nothing.  `reproduce` says
// how to rerun one seed.
void expectForSeeds(uint64_t firstSeed, uint64_t count, const std::function<std::string(uint64_t)> &check,
                    const std::function<std::string(uint64_t)> &reproduce);

#endif
