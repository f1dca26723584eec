/*
 * route_search.h
 *
 * Routes from one start to many targets over a shared network.  In an
 * edge-based search nothing but the stopping rule depends on the target,
 * so one search runs until every target has been reached (or the queue is
 * empty), and each target's route is assembled at the moment a search for
 * that target alone would have stopped: later relaxations can still change
 * the records (negative restriction costs), so its rows are exactly those
 * of a request for it alone.  A single request is the case of one target.
 */
#ifndef TRSP_ROUTE_SEARCH_H
#define TRSP_ROUTE_SEARCH_H

#include <cstdint>
#include <vector>

#include "engine_hooks.h"
#include "search/landmarks.h"
#include "search/network_view.h"
#include "search/point_overlay.h"
#include "search/search_state.h"

/* What one route request found. */
struct RouteOutcome
{
    /* TRSP_OK, TRSP_PATH_NOT_FOUND, or the failure of this request. */
    trsp_status status = TRSP_PATH_NOT_FOUND;
    double total = 0.0;                           /* the sum of the row costs, in row order */
    trsp_engine::EngineVector<path_element> rows; /* only when rows are kept */
};

/* From a vertex to every vertex of targets: outcomes[i] answers
 * targets[i].  With landmarks (not empty) a route to one target is
 * searched towards it (A*, state_access.h) when landmarksApply(rules):
 * the same total, and rows that may differ only between routes of equal
 * cost. */
void routeFromVertex(const NetworkView<false> &view, SearchState &search, int32_t startVertex,
                     const std::vector<int32_t> &targets, bool keepRows, std::vector<RouteOutcome> &outcomes,
                     LandmarkView landmarks = LandmarkView());

/* From a point to every point of targets, with `overlay` built for them
 * over view's graph and rules. */
void routeFromPoint(const NetworkView<true> &view, SearchState &search, EdgePoint start,
                    const std::vector<EdgePoint> &targets, bool keepRows,
                    std::vector<RouteOutcome> &outcomes);

/* The rows of an outcome as a result array of the boundary (malloc'd). */
void handOverRows(const RouteOutcome &outcome, path_element **path, int32_t *pathCount);

#endif /* TRSP_ROUTE_SEARCH_H */
