/*
 * Turns an engine's outcome into a verdict that is empty when the outcome is acceptable and
 * otherwise says what is wrong. judgeAgainstOptimum also compares costs with a known exact answer,
 * while judgeWalk does without one. Both take row problems from checkRoute and failure texts from
 * expectedMessage. expectForSeeds runs a caller's check over a range of seeds and reports each
 * verdict that is not empty to GoogleTest.
 */
#include "route_judge.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
const char *const kPredecessorCycle = "Path contains a negative cost cycle";
}  // namespace

std::string expectedMessage(RouteModel::Presence presence)
{
    switch (presence)
    {
    case RouteModel::Presence::SourceMissing: return "Source Not Found";
    case RouteModel::Presence::DestinationMissing: return "Destination Not Found";
    case RouteModel::Presence::Present: break;
    }
    // With both ends present, the failure left to expect is that no route joins them.
    return "Path Not Found";
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += "  " + line + "\n";
    return out;
}

std::string judgeAgainstOptimum(const RouteModel &model, const ExactAnswer &exact, const TrspOutcome &outcome)
{
    if (exact.kind != ExactAnswer::Kind::Found)
    {
        const std::string message = expectedMessage(model.presence());
        if (outcome.rc != -1 || outcome.message != message)
            return "expected failure \"" + message + "\"";
        return {};
    }
    if (outcome.rc != 0)
        return "a route of cost " + std::to_string(exact.cost) + " exists";
    const RouteCheck check = checkRoute(model, outcome.rows, RowPricing::EveryRow);
    if (!check.problems.empty())
        return "the rows are no valid route:\n" + joined(check.problems);
    // A valid walk priced 8 against an optimum of 7 passes every row check and is caught only
    // here.
    if (!nearlyEqual(totalCost(outcome.rows), exact.cost) || !nearlyEqual(check.pricedCost, exact.cost))
        return "total " + std::to_string(totalCost(outcome.rows)) + " (priced " +
            std::to_string(check.pricedCost) + "), the optimum is " + std::to_string(exact.cost);
    return {};
}

// Has no optimum to compare with, so a dearer valid route passes, and so does "Path Not Found"
// when both ends are present.
std::string judgeWalk(const RouteModel &model, const TrspOutcome &outcome, RowPricing pricing)
{
    const bool negative = model.hasNegativeRule();
    if (outcome.rc != 0)
    {
        if (negative && outcome.message == TRSP_INTERRUPTED_MESSAGE)
            return {};  // a runaway search, stopped
        const std::string message = expectedMessage(model.presence());
        // The cycle message counts only with a negative rule and both ends present; a missing end
        // must be reported as such.
        const bool cycle = negative && outcome.message == kPredecessorCycle &&
            model.presence() == RouteModel::Presence::Present;
        if (outcome.rc != -1 || (outcome.message != message && !cycle))
            return "expected failure \"" + message + "\"";
        return {};
    }
    if (model.presence() != RouteModel::Presence::Present)
        return "expected failure \"" + expectedMessage(model.presence()) + "\"";
    const RouteCheck check = checkRoute(model, outcome.rows, pricing);
    if (!check.problems.empty())
        return "the rows are no valid route:\n" + joined(check.problems);
    return {};
}

void PrintTo(const KnownAnswer &known, std::ostream *out)
{
    *out << known.name << "\n" << describeTrspCase(known.request);
}

void expectForSeeds(uint64_t firstSeed, uint64_t count, const std::function<std::string(uint64_t)> &check,
                    const std::function<std::string(uint64_t)> &reproduce)
{
    // Stops after ten failing seeds to keep the output readable. ADD_FAILURE does not abort the
    // test, so one run can show several.
    int failures = 0;
    for (uint64_t i = 0; i < count && failures < 10; ++i)
    {
        const std::string wrong = check(firstSeed + i);
        if (wrong.empty())
            continue;
        ++failures;
        ADD_FAILURE() << reproduce(firstSeed + i) << ": " << wrong;
    }
}
