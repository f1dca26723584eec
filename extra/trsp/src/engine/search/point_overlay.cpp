/*
 * point_overlay.cpp
 *
 * Laying a request's points over the graph: virtual nodes, pieces, the runs
 * of the virtual nodes and the extras of the graph nodes that target
 * pieces leave.
 */
#include "search/point_overlay.h"

#include <algorithm>

int32_t PointOverlay::addPiece(int32_t startNode, int32_t endNode, double cost, int32_t onEdge,
                               int32_t shownId, bool forward)
{
    pieces.push_back(Piece{GraphEdgeInfo{-1.0, cost, startNode, endNode, shownId}, onEdge, forward});
    return pieceBase + static_cast<int32_t>(pieces.size()) - 1;
}

void PointOverlay::place(const Graph &graph, const RuleTable &rules, const std::vector<EdgePoint> &starts,
                         const std::vector<EdgePoint> &targets)
{
    pieceBase = graph.edgeCount();
    nodeBase = graph.nodeCount();
    successorBase = static_cast<uint32_t>(graph.successorCount());
    virtualNodes = 0;
    pieces.clear();
    virtualLookedUp.clear();
    startInfo.clear();
    targetInfo.clear();
    for (const EdgePoint &start : starts)
        startInfo.push_back(placeStart(graph, rules, start));
    startPieces = static_cast<int32_t>(pieces.size());
    for (const EdgePoint &target : targets)
        targetInfo.push_back(placeTarget(graph, rules, target));
    layOutRuns(graph, rules);
    for (Point &point : startInfo)
        point.present = point.known && nodeThere(graph, point.node);
    for (Point &point : targetInfo)
        point.present = point.known && nodeThere(graph, point.node);
}

/* Where a point stands: its edge's node at 0 or 1, else a new virtual
 * node, looked up as `lookedUp` says; the caller joins it with pieces. */
PointOverlay::Point PointOverlay::settle(const Graph &graph, int32_t edgeIndex, double part,
                                         bool (RuleTable::*lookedUp)(int32_t) const, const RuleTable &rules)
{
    Point point{edgeIndex >= 0, false, -1, false};
    if (!point.known)
        return point;
    const GraphEdgeInfo &e = graph.edge(edgeIndex);
    if (part == 0.0)
        point.node = e.startNode;
    else if (part == 1.0)
        point.node = e.endNode;
    else
    {
        point.isVirtual = true;
        point.node = nodeBase + virtualNodes++;
        virtualLookedUp.push_back((rules.*lookedUp)(edgeIndex) ? 1 : 0);
    }
    return point;
}

/* Entering T right after the start edge is also entering it right after a
 * start piece, which makes the node's lookup. */
PointOverlay::Point PointOverlay::placeStart(const Graph &graph, const RuleTable &rules, EdgePoint start)
{
    const int32_t startEdge = graph.edgeIndexOf(start.edgeId);
    const Point point = settle(graph, startEdge, start.position, &RuleTable::isSoleVia, rules);
    if (point.isVirtual)
    {
        const GraphEdgeInfo s = graph.edge(startEdge);
        const double part = start.position;
        if (s.cost >= 0)
            addPiece(point.node, s.endNode, s.cost * (1 - part), startEdge, start.edgeId, true);
        if (s.reverseCost >= 0)
            addPiece(point.node, s.startNode, s.reverseCost * part, startEdge, start.edgeId, false);
    }
    return point;
}

/* A rule on entering the end edge prices its pieces too. */
PointOverlay::Point PointOverlay::placeTarget(const Graph &graph, const RuleTable &rules, EdgePoint target)
{
    const int32_t endEdge = graph.edgeIndexOf(target.edgeId);
    const Point point = settle(graph, endEdge, target.position, &RuleTable::isRuleTarget, rules);
    if (point.isVirtual)
    {
        const GraphEdgeInfo e = graph.edge(endEdge);
        const double part = target.position;
        if (e.cost >= 0)
            addPiece(e.startNode, point.node, e.cost * part, endEdge, target.edgeId, true);
        if (e.reverseCost >= 0)
            addPiece(e.endNode, point.node, e.reverseCost * (1 - part), endEdge, target.edgeId, false);
    }
    return point;
}

/* Each virtual node's run lists the pieces touching it, in piece order;
 * each graph node that a target piece leaves gets that piece as an extra
 * after its own run.  Start pieces arrive at graph nodes only backwards,
 * which is closed, so they add no extra. */
void PointOverlay::layOutRuns(const Graph &graph, const RuleTable &rules)
{
    auto flagsOf = [&](const Piece &p) { return rules.blockOf(p.onEdge) >= 0 ? kRuledEdgeFlag : 0u; };
    runs.clear();
    virtualRunStart.assign(static_cast<size_t>(virtualNodes), 0);
    for (int32_t v = 0; v < virtualNodes; ++v)
    {
        const int32_t node = nodeBase + v;
        virtualRunStart[static_cast<size_t>(v)] = static_cast<int32_t>(successorBase + runs.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const GraphEdgeInfo &e = pieces[i].info;
            const int32_t forward = 2 * (pieceBase + static_cast<int32_t>(i)) + 1;
            if (e.startNode == node)
                runs.push_back(Successor{e.cost, forward, 0});
            else if (e.endNode == node)
                runs.push_back(Successor{e.reverseCost, forward - 1, 0});
        }
        runs.push_back(kRunEndMarker);
    }
    /* The reached runs, now that every run start is known. */
    for (Successor &s : runs)
    {
        if (s.state == kRunEndState)
            continue;
        const Piece &p = pieces[static_cast<size_t>((s.state >> 1) - pieceBase)];
        const int32_t to = (s.state & 1) ? p.info.endNode : p.info.startNode;
        s.reached = runOfNode(graph, to) | flagsOf(p);
    }

    extraRuns.clear();
    extras.clear();
    for (size_t i = static_cast<size_t>(startPieces); i < pieces.size(); ++i)
        extraRuns.emplace_back(runOfNode(graph, pieces[i].info.startNode), static_cast<uint32_t>(i));
    std::stable_sort(extraRuns.begin(), extraRuns.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    extraBits.assign(successorBase / 64 + 1, 0);
    std::vector<std::pair<uint32_t, uint32_t>> firstExtra;
    for (size_t k = 0; k < extraRuns.size(); ++k)
    {
        const uint32_t runStart = extraRuns[k].first;
        if (k == 0 || extraRuns[k - 1].first != runStart)
        {
            if (k != 0)
                extras.push_back(kRunEndMarker);
            firstExtra.emplace_back(runStart, static_cast<uint32_t>(extras.size()));
            extraBits[runStart >> 6] |= uint64_t{1} << (runStart & 63);
        }
        const Piece &p = pieces[extraRuns[k].second];
        const int32_t forward = 2 * (pieceBase + static_cast<int32_t>(extraRuns[k].second)) + 1;
        extras.push_back(Successor{p.info.cost, forward, runOfNode(graph, p.info.endNode) | flagsOf(p)});
    }
    if (!extraRuns.empty())
        extras.push_back(kRunEndMarker);
    extraRuns = std::move(firstExtra);
}

uint32_t PointOverlay::runOfNode(const Graph &graph, int32_t node) const
{
    return node < nodeBase ? static_cast<uint32_t>(graph.runStart(node))
                           : static_cast<uint32_t>(virtualRunStart[static_cast<size_t>(node - nodeBase)]);
}

int32_t PointOverlay::runStart(int32_t node) const
{
    return virtualRunStart[static_cast<size_t>(node - nodeBase)];
}

/* A graph node is there once an edge touches it; a virtual node once a
 * piece does, or once the rule list looked it up. */
bool PointOverlay::nodeThere(const Graph &graph, int32_t node) const
{
    if (node < nodeBase)
        return graph.hasNode(node);
    const size_t v = static_cast<size_t>(node - nodeBase);
    if (virtualLookedUp[v])
        return true;
    const Successor *entry = run(static_cast<uint32_t>(virtualRunStart[v]));
    return entry->state != kRunEndState;
}

const Successor *PointOverlay::extrasAt(uint32_t runStart) const
{
    if (runStart >= successorBase || !((extraBits[runStart >> 6] >> (runStart & 63)) & 1))
        return nullptr;
    auto it = std::lower_bound(extraRuns.begin(), extraRuns.end(), std::make_pair(runStart, 0u));
    return extras.data() + it->second;
}

trsp_status PointOverlay::targetStatus(size_t j) const
{
    const Point &target = targetInfo[j];
    const Point &start = startInfo[0];
    if (!start.known)
        return TRSP_SOURCE_NOT_FOUND;
    if (!target.known)
        return TRSP_DESTINATION_NOT_FOUND;
    if (!start.present)
        return TRSP_SOURCE_NOT_FOUND;
    if (!target.present)
        return TRSP_DESTINATION_NOT_FOUND;
    return TRSP_OK;
}
