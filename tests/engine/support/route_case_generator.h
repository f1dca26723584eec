// Seeded small requests that aim at the places where a least-cost search
// goes wrong: ties (integer costs), zero costs, parallel and loop edges,
// duplicate ids, closed and one-way edges, ids at the ends of the int32
// range, points at the ends and inside edges, both points on one edge,
// and rules placed along the cheapest unrestricted route so that they
// really change it.  The same seed always gives the same request.
#ifndef VELMORA_TEST_ROUTE_CASE_GENERATOR_H
#define VELMORA_TEST_ROUTE_CASE_GENERATOR_H

#include <cstdint>

#include "exact_search.h"

enum class RuleReach
{
    // Rules with at most one via edge and no negative cost: the exact
    // optimum is known.
    OneEdge,
    // Via chains of up to five edges, and negative costs in some requests.
    FiveEdges,
    // Mostly chains of two to five via edges read off routes (overlapping
    // and nested ones, chains from the start edge and onto the end edge),
    // forbidden and penalised, no negative cost: the optimum under exact
    // via chains is known.
    Chains,
};

TrspCase makeRouteCase(uint64_t seed, RuleReach reach);

#endif
