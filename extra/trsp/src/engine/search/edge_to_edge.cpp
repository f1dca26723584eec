/*
 * edge_to_edge.cpp
 *
 * Requests between points inside edges.  A point strictly inside its edge
 * becomes a virtual node joined to the edge's two ends by one-way virtual
 * edges carrying the matching share of the edge's costs; the ordinary
 * rule-priced search then runs between the two chosen nodes.
 */
#include "graph/GraphDefinition.h"
#include "engine_hooks.h"

int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount,
                                     int32_t startEdge, double startPosition,
                                     int32_t endEdge, double endPosition,
                                     path_element **path, int32_t *pathCount,
                                     const char **errMsg, const RuleList &ruleList)
{
    ensureConstructed(edges, edgeCount);

    const int32_t startIndex = edgeIndexOf(startEdge);
    if (startIndex < 0)
    {
        *errMsg = trsp_engine::kSourceNotFound;
        return -1;
    }
    const int32_t endIndex = edgeIndexOf(endEdge);
    if (endIndex < 0)
    {
        *errMsg = trsp_engine::kDestinationNotFound;
        return -1;
    }

    isEdgeToEdge = true;
    startPart = startPosition;
    endPart = endPosition;
    startEdgeId = startEdge;
    endEdgeId = endEdge;

    /* Copies: adding virtual edges may move edgeVector. */
    const GraphEdgeInfo s = edgeVector[static_cast<size_t>(startIndex)];
    int32_t startNode;
    if (startPart == 0.0)
        startNode = s.startNode;
    else if (startPart == 1.0)
        startNode = s.endNode;
    else
    {
        isStartVirtual = true;
        startNode = addVirtualNode();
        if (s.cost >= 0)
            addVirtualEdge(startNode, s.endNode, s.cost * (1 - startPart), startEdge);
        if (s.reverseCost >= 0)
            addVirtualEdge(startNode, s.startNode, s.reverseCost * startPart, startEdge);
    }

    const GraphEdgeInfo e = edgeVector[static_cast<size_t>(endIndex)];
    int32_t endNode;
    if (endPart == 0.0)
        endNode = e.startNode;
    else if (endPart == 1.0)
        endNode = e.endNode;
    else
    {
        isEndVirtual = true;
        endNode = addVirtualNode();
        if (e.cost >= 0)
            addVirtualEdge(e.startNode, endNode, e.cost * endPart, endEdge);
        if (e.reverseCost >= 0)
            addVirtualEdge(e.endNode, endNode, e.reverseCost * (1 - endPart), endEdge);
    }

    buildRuleTable(ruleList, startNode, endNode);
    return search(startNode, endNode, path, pathCount, errMsg);
}

void GraphDefinition::resetRequest()
{
    edgeVector.resize(realEdgeCount);
    if (isRenumbered)
        inputPosition.resize(realEdgeCount);
    virtualNodeCount = 0;
    virtualNodeLookedUp[0] = virtualNodeLookedUp[1] = false;
    isEdgeToEdge = false;
    init();
    /* The adjacency is rebuilt for the next request's virtual edges; its
     * edge count alone cannot tell two requests apart. */
    adjacencyEdgeCount = SIZE_MAX;
}

/* The direct route along the one edge that holds both points; it wins when
 * it costs no more than `total`. */
bool GraphDefinition::get_single_cost(double total, path_element **path, int32_t *pathCount)
{
    const GraphEdgeInfo &s = edgeVector[static_cast<size_t>(edgeIndexOf(startEdgeId))];
    double direct;
    if (endPart >= startPart)
    {
        if (!(s.cost >= 0))
            return false;
        direct = s.cost * (endPart - startPart);
    }
    else
    {
        if (!(s.reverseCost >= 0))
            return false;
        direct = s.reverseCost * (startPart - endPart);
    }
    if (!(total >= direct))
        return false;
    auto *single = static_cast<path_element *>(trsp_engine::allocateResult(sizeof(path_element)));
    single->vertex_id = -1;
    single->edge_id = startEdgeId;
    single->cost = direct;
    *path = single;
    *pathCount = 1;
    return true;
}
