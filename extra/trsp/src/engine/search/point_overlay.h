/*
 * point_overlay.h
 *
 * A request's points inside edges, laid over a shared graph without
 * changing it.  A point strictly inside its edge becomes a virtual node
 * joined to the edge's ends by one-way pieces carrying the matching share
 * of the edge's costs: from the start point to both ends, from both ends to
 * an end point.  A point at 0 or 1 is the edge's node itself.
 *
 * Pieces are numbered after the graph's edges (start pieces first, then
 * each target's in target order), virtual nodes after its nodes, and the
 * runs of virtual nodes after its runs, so that states, ties and run starts
 * read as if the pieces had been added to the graph.  A target's pieces
 * end at its own virtual node, which no step leaves; the graph's runs that
 * such a piece leaves are extended by the overlay's `extras`.  A piece
 * shares the rule block of the edge it lies on: entering it is priced as
 * entering that edge, and with exact via chains it reads as that edge.
 */
#ifndef TRSP_POINT_OVERLAY_H
#define TRSP_POINT_OVERLAY_H

#include <cstdint>
#include <utility>
#include <vector>

#include "engine_hooks.h"
#include "graph/graph.h"
#include "rules/rule_table.h"

/* A point on an edge: its id and a position from 0 (source) to 1. */
struct EdgePoint
{
    int32_t edgeId;
    double position;
};

class PointOverlay
{
public:
    /* The request's points; targets[j] is target j. */
    void build(const Graph &graph, const RuleTable &rules, EdgePoint start,
               const std::vector<EdgePoint> &targets)
    {
        place(graph, rules, std::vector<EdgePoint>{start}, targets);
    }
    /* Starts alone, for a search from all of them at once. */
    void buildStarts(const Graph &graph, const RuleTable &rules, const std::vector<EdgePoint> &starts)
    {
        place(graph, rules, starts, {});
    }
    void place(const Graph &graph, const RuleTable &rules, const std::vector<EdgePoint> &starts,
               const std::vector<EdgePoint> &targets);

    /* Why target j cannot be searched for, TRSP_OK when it can: an
     * unknown start edge, an unknown end edge, then a start node or an end
     * node that is not there, in this order. */
    trsp_status targetStatus(size_t j) const;
    /* Whether the search can run for any target. */
    int32_t startNode() const { return startInfo[0].node; }
    bool startIsVirtual() const { return startInfo[0].isVirtual; }
    /* Start k: TRSP_SOURCE_NOT_FOUND when its edge is unknown or its node
     * is not there. */
    trsp_status startStatus(size_t k) const
    {
        return startInfo[k].known && startInfo[k].present ? TRSP_OK : TRSP_SOURCE_NOT_FOUND;
    }
    int32_t startNodeOf(size_t k) const { return startInfo[k].node; }
    bool startIsVirtualAt(size_t k) const { return startInfo[k].isVirtual; }
    int32_t targetNode(size_t j) const { return targetInfo[j].node; }
    bool targetIsVirtual(size_t j) const { return targetInfo[j].isVirtual; }
    size_t targetCount() const { return targetInfo.size(); }

    /* Pieces, by edge index from graph.edgeCount() on. */
    int32_t firstPiece() const { return pieceBase; }
    int32_t edgeCount() const { return pieceBase + static_cast<int32_t>(pieces.size()); }
    const GraphEdgeInfo &piece(int32_t edgeIndex) const
    {
        return pieces[static_cast<size_t>(edgeIndex - pieceBase)].info;
    }
    /* Whether a piece runs from its edge's source towards its target. */
    bool pieceForward(int32_t edgeIndex) const
    {
        return pieces[static_cast<size_t>(edgeIndex - pieceBase)].forward;
    }
    /* The graph edge a piece lies on. */
    int32_t pieceEdge(int32_t edgeIndex) const
    {
        return pieces[static_cast<size_t>(edgeIndex - pieceBase)].onEdge;
    }
    bool isStartPiece(int32_t edgeIndex) const
    {
        return edgeIndex >= pieceBase && edgeIndex < pieceBase + startPieces;
    }

    /* Run starts of virtual nodes, from successorBase on. */
    int32_t runStart(int32_t node) const;
    const Successor *run(uint32_t runStart) const { return runs.data() + (runStart - successorBase); }
    uint32_t runLimit() const { return successorBase + static_cast<uint32_t>(runs.size()); }
    bool ownsRun(uint32_t runStart) const { return runStart >= successorBase; }
    /* The pieces that leave the graph node whose run starts there, closed
     * by an end marker; nullptr when none does. */
    const Successor *extrasAt(uint32_t runStart) const;

private:
    struct Piece
    {
        GraphEdgeInfo info;
        int32_t onEdge;
        bool forward;
    };
    struct Point
    {
        bool known;
        bool present;
        int32_t node;
        bool isVirtual;
    };
    int32_t addPiece(int32_t startNode, int32_t endNode, double cost, int32_t onEdge, int32_t shownId,
                     bool forward);
    Point settle(const Graph &graph, int32_t edgeIndex, double part, bool (RuleTable::*lookedUp)(int32_t) const,
                 const RuleTable &rules);
    Point placeStart(const Graph &graph, const RuleTable &rules, EdgePoint start);
    Point placeTarget(const Graph &graph, const RuleTable &rules, EdgePoint target);
    uint32_t runOfNode(const Graph &graph, int32_t node) const;
    bool nodeThere(const Graph &graph, int32_t node) const;
    void layOutRuns(const Graph &graph, const RuleTable &rules);

    int32_t pieceBase = 0;
    int32_t nodeBase = 0;
    uint32_t successorBase = 0;
    int32_t virtualNodes = 0;
    std::vector<Piece> pieces;
    int32_t startPieces = 0;

    std::vector<Point> startInfo;
    std::vector<Point> targetInfo;

    /* The runs of the virtual nodes, each closed by an end marker. */
    std::vector<Successor> runs;
    std::vector<int32_t> virtualRunStart; /* by virtual node - nodeBase */
    std::vector<uint8_t> virtualLookedUp; /* present without pieces */
    /* (graph run start, place in extras), sorted; a bit per graph run
     * start that has extras, tested first. */
    std::vector<std::pair<uint32_t, uint32_t>> extraRuns;
    std::vector<Successor> extras;
    trsp_engine::EngineVector<uint64_t> extraBits;
};

#endif /* TRSP_POINT_OVERLAY_H */
