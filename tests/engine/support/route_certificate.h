// Reads the rows an engine returned as a walk through the request's
// network and checks that they prove themselves: every row continues at
// the vertex the one before it reached, travels an open direction, costs
// what the model prices that step at, and the walk starts and ends where
// the request says.  A failed check lists what is wrong, row by row.
#ifndef VELMORA_TEST_ROUTE_CERTIFICATE_H
#define VELMORA_TEST_ROUTE_CERTIFICATE_H

#include <string>
#include <vector>

#include "exact_search.h"
#include "trsp_boundary.h"

// Which rows must cost exactly their step's price.
enum class RowPricing
{
    EveryRow,
    // Only steps onto traversals that no rule looks more than one edge
    // back for.
    ShortSightedRows,
};

// The search prices a step with the predecessors recorded at that moment.
// With costs that never fall, an arrival is final once it is expanded, so
// every row is its step's price.  A negative rule cost can make an
// arrival at an edge cheaper after it was expanded.  When the rules on
// the next step look further back than that edge, the next step may not
// get cheaper under the new way there; it keeps its cost, and its row and
// those of later steps whose rules look back through it no longer price
// the walk the rows describe (all of them steps with such rules).
RowPricing pricingFor(const RouteModel &model);

struct RouteCheck
{
    std::vector<std::string> problems;  // empty when the rows are a valid route
    bool direct = false;                // the one-row answer along the single edge
    std::vector<size_t> walk;           // the traversals the rows name
    double pricedCost = 0.0;            // the walk as the model prices it
};

RouteCheck checkRoute(const RouteModel &model, const std::vector<path_element> &rows, RowPricing pricing);

double totalCost(const std::vector<path_element> &rows);

// Costs equal up to the rounding of cumulative sums of this magnitude.
bool nearlyEqual(double a, double b, double magnitude = 0.0);

#endif
