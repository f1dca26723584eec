/*
 * graph_definition.cpp
 *
 * The single request over its own network: build the graph, then the rule
 * table and the adjacency, then one search from the start to the one
 * target.
 */
#include "graph/GraphDefinition.h"

#include "search/network_view.h"
#include "search/route_search.h"

// Builds the graph once and answers searches and edge queries on it. Each my_dijkstra overload
// makes sure the graph exists, rebuilds rules and adjacency from its own rule list, searches with
// ownSearch and ends in finish. The other queries read that same state, so the graph must be
// constructed before them.
void GraphDefinition::construct_graph(const edge *edges, uint32_t count)
{
    graph.construct(edges, count);
}

void GraphDefinition::ensureConstructed(const edge *edges, uint32_t edgeCount)
{
    // While the flag is set the arguments are ignored, so a later call with different edges still
    // searches the first graph.
    if (isGraphConstructed)
        return;
    construct_graph(edges, edgeCount);
    isGraphConstructed = true;
}

void GraphDefinition::prepareRules(const RuleList &ruleList)
{
    rules.build(graph, ruleList, exactViaChains);
    // The rules come first because the adjacency is built from their block of each edge.
    graph.buildAdjacency(rules.blockOfEdge());
    hasRules = hasAdjacency = true;
}

void GraphDefinition::ensureAdjacency()
{
    if (!hasAdjacency)
        graph.buildAdjacency(nullptr);
    hasAdjacency = true;
}

namespace
{
// On failure only errMsg is written; on success errMsg stays untouched.
int32_t finish(const RouteOutcome &outcome, path_element **path, int32_t *pathCount, const char **errMsg)
{
    if (outcome.status != TRSP_OK)
    {
        *errMsg = trsp_status_message(outcome.status);
        return -1;
    }
    handOverRows(outcome, path, pathCount);
    return 0;
}
}  // namespace

int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount, int32_t startVertex,
                                     int32_t endVertex, path_element **path, int32_t *pathCount,
                                     const char **errMsg, const RuleList &ruleList)
{
    ensureConstructed(edges, edgeCount);
    prepareRules(ruleList);
    std::vector<RouteOutcome> outcomes;
    routeFromVertex(NetworkView<false>(graph, rules), ownSearch, startVertex, {endVertex}, true, outcomes);
    ownSearch.release();
    return finish(outcomes[0], path, pathCount, errMsg);
}

int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount, int32_t startEdge,
                                     double startPosition, int32_t endEdge, double endPosition,
                                     path_element **path, int32_t *pathCount, const char **errMsg,
                                     const RuleList &ruleList)
{
    ensureConstructed(edges, edgeCount);
    prepareRules(ruleList);
    const EdgePoint start{startEdge, startPosition};
    const std::vector<EdgePoint> targets{EdgePoint{endEdge, endPosition}};
    // The overlay reads the rules and must be built before the view that points to it.
    overlay.build(graph, rules, start, targets);
    std::vector<RouteOutcome> outcomes;
    routeFromPoint(NetworkView<true>(graph, rules, &overlay), ownSearch, start, targets, true, outcomes);
    ownSearch.release();
    return finish(outcomes[0], path, pathCount, errMsg);
}

double GraphDefinition::getRestrictionCost(int32_t edgeIndex, const GraphEdgeInfo &next, bool forward) const
{
    if (!hasRules)
        return 0.0;
    // The index comes from pointer distance, so next must refer to a record inside the graph's own
    // edge array, not a copy.
    const int32_t block = rules.blockOf(static_cast<int32_t>(&next - &graph.edge(0)));
    if (block < 0)
        return 0.0;
    // A state is twice the edge index plus the direction: edge 7 gives 15 forward and 14 backward,
    // and shifting right by one gives 7 again.
    const int32_t from = edgeIndex < 0 ? -1 : 2 * edgeIndex + (forward ? 1 : 0);
    double total = 0.0;
    for (const Rule *rule = rules.blockBegin(block), *end = rules.blockEnd(block); rule != end; ++rule)
    {
        int32_t s = from;
        bool matches = true;
        // The list runs backwards from the latest edge: {7, 3} matches when the path came over 7
        // and, before that, 3. An empty list matches at once.
        for (int32_t j = 0; j < rule->precedenceLength && matches; ++j)
        {
            matches = s >= 0 && (s >> 1) == rule->precedenceList[j];
            // A state that is not plain ends the walk with -1, which fails further entries but
            // keeps a match already complete.
            s = matches && ownSearch.isPlainState(s) ? ownSearch.stateParent(s) : -1;
        }
        if (matches)
            total += rule->cost;
    }
    return total;
}

std::vector<int32_t> GraphDefinition::edgesAtNode(int32_t nodeId)
{
    ensureAdjacency();
    std::vector<int32_t> list;
    const int32_t node = graph.findNode(nodeId);
    if (node < 0)
        return list;
    for (int32_t k = graph.runStart(node); k < graph.runEnd(node); ++k)
        list.push_back(graph.successor(k).state >> 1);
    return list;
}

std::vector<int32_t> GraphDefinition::connectedEdges(int32_t edgeIndex, bool atEndNode)
{
    ensureAdjacency();
    std::vector<int32_t> list;
    const GraphEdgeInfo &x = graph.edge(edgeIndex);
    // The negated test also rejects a NaN cost.
    if (!((atEndNode ? x.cost : x.reverseCost) >= 0))
        return list;
    if (x.startNode == x.endNode)
    {
        for (const Successor *p = graph.loopListBegin(edgeIndex); p->state != kRunEndState; ++p)
            list.push_back(p->state >> 1);
        return list;
    }
    const int32_t node = atEndNode ? x.endNode : x.startNode;
    // Leaves out the edge itself: a run of 4, 7, 9 gives 4, 9 for edge 7.
    for (int32_t k = graph.runStart(node); k < graph.runEnd(node); ++k)
        if ((graph.successor(k).state >> 1) != edgeIndex)
            list.push_back(graph.successor(k).state >> 1);
    return list;
}
