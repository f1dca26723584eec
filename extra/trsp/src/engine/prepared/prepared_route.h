/*
 * prepared_route.h
 *
 * The single routes on a prepared network.  They run the reading calls'
 * searches over the network's graph and rules, so they give the same rows.
 */
#ifndef TRSP_PREPARED_ROUTE_H
#define TRSP_PREPARED_ROUTE_H

#include <cstdint>

#include "prepared/prepared_network.h"
#include "search/route_search.h"
#include "search/search_state.h"

/* From a vertex to a vertex.  The one place where such a route is searched
 * on a prepared network: with useLandmarks and landmarks in the network,
 * the search towards the target belongs here. */
RouteOutcome routeVertexToVertex(const trsp_network &network, SearchState &search, int32_t startVertex,
                                 int32_t endVertex, bool useLandmarks);

/* From a point on one edge to a point on another. */
RouteOutcome routePointToPoint(const trsp_network &network, SearchState &search, EdgePoint start,
                               EdgePoint end);

#endif /* TRSP_PREPARED_ROUTE_H */
