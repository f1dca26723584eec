/*
 * reach_search.h
 *
 * What can be reached within a budget: the edge-based search from one or
 * several starts, stopped at the first state whose cost passes the budget,
 * read back as the traversals that can be begun within it and the vertices
 * reached within it.
 *
 * A route is followed while its running cost is within the budget: the
 * search expands no state above it.  Without negative restriction costs
 * that is every route of cost within the budget; with them, a route whose
 * running cost passes the budget at some step is not followed even if a
 * later negative cost would bring it back within it.
 */
#ifndef TRSP_REACH_SEARCH_H
#define TRSP_REACH_SEARCH_H

#include <cstdint>
#include <vector>

#include "engine_hooks.h"
#include "search/network_view.h"
#include "search/search_state.h"
#include "trsp_boundary.h"

struct ReachOutput
{
    trsp_engine::EngineVector<trsp_reach_row> rows;
    trsp_engine::EngineVector<trsp_reach_vertex> vertices;
};

/* Searches from `starts` (their origins numbered from 0; with one start,
 * every answer is tagged `startIndex`) and appends what is reached within
 * `budget` to `out`.  startVertices[k] is start k's vertex id, or -1 for
 * a point, which has no vertex row. */
template <bool kPoints>
void reachWithin(const NetworkView<kPoints> &view, SearchState &search, StartNodes starts,
                 const int32_t *startVertices, int32_t startIndex, double budget, ReachOutput &out);

#endif /* TRSP_REACH_SEARCH_H */
