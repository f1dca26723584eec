/*
 * GraphDefinition.h
 *
 * One request's network and search, under the names the entry points use:
 * the graph (built once, then only read), its rule table, the request's
 * points and the request's search state, each a part of its own.  Batches
 * use the graph and rules alone and run their own searches over them.
 *
 * This header must not include any PostgreSQL header.
 */
#ifndef TRSP_GRAPH_DEFINITION_H
#define TRSP_GRAPH_DEFINITION_H

#include <cstdint>
#include <vector>

#include "engine_hooks.h"
#include "graph/graph.h"
#include "rules/rule_table.h"
#include "search/point_overlay.h"
#include "search/search_state.h"
#include "trsp_boundary.h"

class GraphDefinition
{
public:
    GraphDefinition() = default;
    GraphDefinition(const GraphDefinition &) = delete;
    GraphDefinition &operator=(const GraphDefinition &) = delete;

    void construct_graph(const edge *edges, uint32_t count);
    /* Builds the graph from the records unless it is built already; the
     * searches below call it, and read the records no more once it is. */
    void ensureConstructed(const edge *edges, uint32_t edgeCount);
    /* The rule table of `rules` and the adjacency that follows from it;
     * after this the graph and the rules are only read. */
    void prepareRules(const RuleList &rules);
    /* Both: the network of many searches (a batch, a reach, an image). */
    void build(const edge *edges, uint32_t edgeCount, const RuleList &rules)
    {
        ensureConstructed(edges, edgeCount);
        prepareRules(rules);
    }

    /* Vertex to vertex, priced by the rule list. */
    int32_t my_dijkstra(const edge *edges, uint32_t edgeCount, int32_t startVertex, int32_t endVertex,
                        path_element **path, int32_t *pathCount, const char **errMsg, const RuleList &rules);
    /* From a position on one edge to a position on another. */
    int32_t my_dijkstra(const edge *edges, uint32_t edgeCount, int32_t startEdgeId, double startPart,
                        int32_t endEdgeId, double endPart, path_element **path, int32_t *pathCount,
                        const char **errMsg, const RuleList &rules);

    const Graph &network() const { return graph; }
    const RuleTable &ruleTable() const { return rules; }

    /* Sum of the costs of the rules that price entering `next` from the
     * traversal of edge `edgeIndex` in direction `forward` (edgeIndex < 0:
     * from nowhere), as the last search recorded its predecessors. */
    double getRestrictionCost(int32_t edgeIndex, const GraphEdgeInfo &next, bool forward) const;

    /* Inspection, for tests and tools. */
    int32_t storedEdgeCount() const { return graph.edgeCount(); }
    const GraphEdgeInfo &edgeAt(int32_t edgeIndex) const { return graph.edge(edgeIndex); }
    int32_t edgeIndexOf(int32_t edgeId) const { return graph.edgeIndexOf(edgeId); }
    /* Edge indices touching the node with this input id, in list order. */
    std::vector<int32_t> edgesAtNode(int32_t nodeId);
    /* The edges that may follow edge `edgeIndex` once it has been travelled
     * towards its end node (atEndNode) or its start node. */
    std::vector<int32_t> connectedEdges(int32_t edgeIndex, bool atEndNode);

private:
    void ensureAdjacency();

    Graph graph;
    bool isGraphConstructed = false;
    RuleTable rules;
    bool hasRules = false;
    bool hasAdjacency = false;
    /* Exact routes through via chains: taken from the request's setting
     * when the object is made. */
    bool exactViaChains = trsp_engine::exactViaChainsRequested();
    PointOverlay overlay;
    SearchState ownSearch;
};

#endif /* TRSP_GRAPH_DEFINITION_H */
