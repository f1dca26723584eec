/*
 * Builds a network, its turn rules and its landmarks once, then answers route and bound queries on
 * them by vertex id. The constructor fills the rule list, the graph, the rule table and the
 * landmarks in that order, and later calls read the same Parts object. Routes share one
 * SearchState and run with either the landmark view or an empty one, so a caller can compare the
 * two results. Cost and bound queries translate vertex ids to node numbers before they read the
 * landmark tables.
 */
#include "landmark_network.h"

#include "engine_hooks.h"
#include "graph/GraphDefinition.h"
#include "search/landmarks.h"
#include "search/route_search.h"

struct LandmarkNetwork::Parts
{
    // Held by value, because route opens a RequestScope on its address after the constructor's
    // argument may be gone.
    trsp_call settings;
    GraphDefinition definition;
    LandmarkSet landmarks;
    SearchState search;

    explicit Parts(const trsp_call &settings) : settings(settings) {}
    // The tables are laid out by node, with one column per landmark: with 4 landmarks, node 3 and
    // landmark 2 give 3 * 4 + 2 = 14. The vertex must be in the network, which hasVertex tells.
    size_t cell(int32_t l, int32_t vertex) const
    {
        const int32_t node = definition.network().findNode(vertex);
        return static_cast<size_t>(node) * static_cast<size_t>(landmarks.landmarkCount()) +
            static_cast<size_t>(l);
    }
};

LandmarkNetwork::LandmarkNetwork(const TrspCase &request, int32_t landmarkCount, const trsp_call &settings)
{
    const trsp_engine::RequestScope scope(&settings);
    parts = std::make_unique<Parts>(settings);
    RuleList rules;
    fillRuleList(rules, request.restrictions.data(), static_cast<int32_t>(request.restrictions.size()));
    parts->definition.ensureConstructed(request.edges.data(), static_cast<uint32_t>(request.edges.size()));
    parts->definition.prepareRules(rules);
    parts->landmarks.build(parts->definition.network(), landmarkCount);
}

LandmarkNetwork::~LandmarkNetwork() = default;

RoutedPair LandmarkNetwork::route(int32_t startVertex, int32_t endVertex, bool guided)
{
    const trsp_engine::RequestScope scope(&parts->settings);
    const NetworkView<false> view(parts->definition.network(), parts->definition.ruleTable());
    std::vector<RouteOutcome> outcomes;
    routeFromVertex(view, parts->search, startVertex, {endVertex}, true, outcomes,
                    guided ? parts->landmarks.view() : LandmarkView());
    const RouteOutcome &outcome = outcomes.front();
    return RoutedPair{outcome.status, outcome.total, {outcome.rows.begin(), outcome.rows.end()}};
}

bool LandmarkNetwork::guideApplies() const
{
    return landmarksApply(parts->definition.ruleTable());
}

int32_t LandmarkNetwork::landmarkCount() const
{
    return parts->landmarks.landmarkCount();
}

int32_t LandmarkNetwork::landmarkVertex(int32_t l) const
{
    return parts->definition.network().nodeIdOf(parts->landmarks.node(l));
}

bool LandmarkNetwork::hasVertex(int32_t vertex) const
{
    const Graph &graph = parts->definition.network();
    return graph.hasNode(graph.findNode(vertex));
}

float LandmarkNetwork::fromLandmark(int32_t l, int32_t vertex) const
{
    return parts->landmarks.view().fromLandmark[parts->cell(l, vertex)];
}

float LandmarkNetwork::toLandmark(int32_t l, int32_t vertex) const
{
    return parts->landmarks.view().toLandmark[parts->cell(l, vertex)];
}

double LandmarkNetwork::lowerBound(int32_t fromVertex, int32_t toVertex) const
{
    const Graph &graph = parts->definition.network();
    return parts->landmarks.view().lowerBound(graph.findNode(fromVertex), graph.findNode(toVertex));
}
