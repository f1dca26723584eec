/*
 * prepared_route.cpp
 *
 * Single routes on a prepared network, as GraphDefinition runs them on a
 * network of the request's own.
 */
#include "prepared/prepared_route.h"

#include <vector>

#include "search/network_view.h"
#include "search/point_overlay.h"

// Both functions wrap one target in a list, run the shared search over the network's graph and
// rules with the caller's SearchState, and move the single outcome out.
RouteOutcome routeVertexToVertex(const trsp_network &network, SearchState &search, int32_t startVertex,
                                 int32_t endVertex, bool useLandmarks)
{
    std::vector<RouteOutcome> outcomes;
    routeFromVertex(NetworkView<false>(network.graph, network.rules), search, startVertex, {endVertex}, true,
                    outcomes, useLandmarks ? landmarksOf(network) : LandmarkView());
    return std::move(outcomes[0]);
}

RouteOutcome routePointToPoint(const trsp_network &network, SearchState &search, EdgePoint start, EdgePoint end)
{
    const std::vector<EdgePoint> targets{end};
    PointOverlay overlay;
    // The overlay has to be built before the view below takes its address, and it stays in this
    // frame because the search reads through that pointer until it returns.
    overlay.build(network.graph, network.rules, start, targets);
    std::vector<RouteOutcome> outcomes;
    routeFromPoint(NetworkView<true>(network.graph, network.rules, &overlay), search, start, targets, true,
                   outcomes);
    return std::move(outcomes[0]);
}
