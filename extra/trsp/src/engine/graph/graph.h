/*
 * graph.h
 *
 * The network as the searches read it: built once from the edge records,
 * then only read, so that any number of searches (threads of one batch,
 * later other backends) can share it.  A request's points inside edges do
 * not change it: they live in a PointOverlay of their own.
 *
 * Layout.  Edges are addressed by edge index and nodes by node index.  When
 * the input rows are not in a local order the graph numbers both for
 * locality (locality_order.cpp); each edge then remembers its input
 * position, which decides every order that can be seen.  The traversals
 * leaving a node form one contiguous run of a CSR array, in input order (a
 * loop is listed twice), closed by an end marker.  A traversal is encoded
 * as 2 * edgeIndex + forward: odd ones go from startNode to endNode at
 * `cost`, even ones back at `reverseCost`.
 *
 * The build fills arrays of the graph's own; the read functions look at
 * them through `read` (GraphArrays), which attach() can point at a network
 * image instead, so the searches never tell the two apart.
 */
#ifndef TRSP_GRAPH_H
#define TRSP_GRAPH_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "engine_hooks.h"
#include "graph/id_mapper.h"
#include "memory/array_view.h"
#include "memory/flat_array.h"
#include "search/search_queue.h"
#include "trsp_boundary.h"

/* The graph's record of one edge; nodes are node indices. */
struct GraphEdgeInfo
{
    double reverseCost;
    double cost;
    int32_t startNode;
    int32_t endNode;
    int32_t edgeId; /* id reported in result rows */
};

/* One entry of a node's run: a traversal that leaves the node, with what
 * the search reads of it, so a candidate step needs no look at its edge's
 * record. */
struct Successor
{
    double stepCost; /* the traversal's cost; closed when not >= 0 */
    int32_t state;
    /* Where the run of the node this traversal reaches starts, with the
     * edge flags below. */
    uint32_t reached;
};

/* Flags on `reached`: the edge is a loop (it has a successor list of its
 * own) or some rule prices entering it. */
constexpr uint32_t kReachedRunMask = (1u << 30) - 1;
constexpr uint32_t kLoopEdgeFlag = 1u << 30;
constexpr uint32_t kRuledEdgeFlag = 1u << 31;
/* Each run ends with an entry of this state (and a closed cost), so the
 * search needs no run lengths. */
constexpr int32_t kRunEndState = INT32_MAX;
inline constexpr Successor kRunEndMarker{-1.0, kRunEndState, 0};

/* Calls visit(successor) for every open successor in the run that starts
 * at `candidate`, except a U-turn onto edge `current`. */
template <class Visit>
inline void forEachOpenSuccessor(const Successor *candidate, int32_t current, Visit visit)
{
    for (;; ++candidate)
    {
        if (!(candidate->stepCost >= 0))
        {
            if (candidate->state == kRunEndState)
                break;
            continue;
        }
        if ((candidate->state >> 1) == current)
            continue; /* no U-turn onto the edge just travelled */
        visit(*candidate);
    }
}

/* What the searches read of a graph: its own arrays once it is built, or
 * the parts of a network image. */
struct GraphArrays
{
    ArrayView<GraphEdgeInfo> edges;
    IdMapper::Arrays edgeIds;
    NodeNumbering::Arrays nodeIds;
    bool isRenumbered = false;
    int32_t nodeCount = 0;
    ArrayView<int32_t> inputPosition;
    ArrayView<int32_t> nodeRank;
    ArrayView<int32_t> nodeDense;
    ArrayView<int32_t> nodeFirstOut;
    ArrayView<Successor> successors;
    ArrayView<int32_t> loopEdges;
    ArrayView<int32_t> loopFirst;
    ArrayView<Successor> loopSuccessors;
};

class Graph
{
public:
    Graph() = default;
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    /* Stores the records (the first record of an id wins), numbers nodes
     * densely and, when the rows are scattered, for locality.  The records
     * are read no more afterwards. */
    void construct(const ::edge *edges, uint32_t count);
    /* Lays out the runs; edgeBlock[edgeIndex] >= 0 marks the edges that
     * some rule prices entering (nullptr: none).  After this the graph is
     * only read. */
    void buildAdjacency(const int32_t *edgeBlock);

    int32_t edgeCount() const { return static_cast<int32_t>(read.edges.size()); }
    int32_t nodeCount() const { return read.nodeCount; }
    const GraphEdgeInfo &edge(int32_t edgeIndex) const { return read.edges[static_cast<size_t>(edgeIndex)]; }
    /* -1 for an id no stored edge has. */
    int32_t edgeIndexOf(int32_t edgeId) const { return edgeIdToIndex.find(edgeId); }
    /* -1 for an id no edge touches. */
    int32_t findNode(int32_t nodeId) const;
    int32_t nodeIdOf(int32_t node) const;
    bool hasNode(int32_t node) const
    {
        return node >= 0 && node < read.nodeCount && runEnd(node) > runStart(node);
    }

    int32_t runStart(int32_t node) const { return read.nodeFirstOut[static_cast<size_t>(node)]; }
    int32_t runEnd(int32_t node) const { return read.nodeFirstOut[static_cast<size_t>(node) + 1] - 1; }
    const Successor &successor(int32_t k) const { return read.successors[static_cast<size_t>(k)]; }
    size_t successorCount() const { return read.successors.size(); }
    /* The successors of a traversal of edge `current` that reached the run
     * named by `reached`. */
    const Successor *successorsOf(uint32_t reached, int32_t current) const
    {
        return (reached & kLoopEdgeFlag) ? loopListBegin(current)
                                         : read.successors.data() + (reached & kReachedRunMask);
    }
    const Successor *loopListBegin(int32_t edgeIndex) const;

    /* How the queue breaks ties between traversals: by input order.
     * States from 2 * edgeCount() on order by themselves. */
    TieOrder tieOrder() const
    {
        return TieOrder{read.isRenumbered ? read.inputPosition.data() : nullptr,
                        2 * static_cast<uint32_t>(read.edges.size())};
    }

    /* What the searches read, for a network image. */
    GraphArrays arrays() const;
    /* Reads `arrays` (which must outlive this graph) instead of building:
     * the graph is then as it was when they were taken. */
    void attach(const GraphArrays &arrays);

private:
    bool storeEdges(const ::edge *edges, uint32_t count);
    void scanRanges(const ::edge *edges, uint32_t count, int32_t (&idRange)[2],
                    int32_t (&nodeRange)[2]) const;
    void storeByDirectIds(const ::edge *edges, uint32_t count, int64_t nodeBase);
    void storeBySortedIds(const ::edge *edges, uint32_t count, int64_t nodeBase);
    void renumberNodes();
    bool inputLayoutIsLocal() const;
    void orderForLocality();
    template <class Places>
    void fillRuns(const int32_t *edgeBlock, Places placesOf);
    void sortRunsByInputPosition();
    void buildLoopLists();
    /* Points `read` at the arrays built so far. */
    void publish();

    trsp_engine::EngineVector<GraphEdgeInfo> edgeVector;
    IdMapper edgeIdToIndex;      /* input edge id -> edge index */
    NodeNumbering nodeNumbering; /* input node id <-> dense node index */
    /* Whether the locality order was applied; when not, edge index and
     * input position agree, and node index and dense node index. */
    bool isRenumbered = false;
    /* edge index -> input position; dense node index <-> node index */
    trsp_engine::EngineVector<int32_t> inputPosition;
    trsp_engine::EngineVector<int32_t> nodeRank;
    trsp_engine::EngineVector<int32_t> nodeDense;
    /* When renumbered: each input edge's places in the runs of its start
     * node (low bits) and end node (high bits), so that the runs are filled
     * in input order without sorting; empty when a run is too long. */
    static constexpr uint32_t kRunSlotBits = 16;
    static constexpr uint32_t kRunSlotMask = (1u << kRunSlotBits) - 1;
    trsp_engine::EngineVector<uint32_t> runSlots;
    int32_t realNodeCount = 0;

    /* Node n's run is nodeSuccessors[nodeFirstOut[n] .. nodeFirstOut[n + 1]
     * - 1), followed by its end marker. */
    trsp_engine::EngineVector<int32_t> nodeFirstOut;
    FlatArray<Successor> nodeSuccessors;
    /* A loop's own successor list (it does not follow from its node's run). */
    trsp_engine::EngineVector<int32_t> loopEdges;
    trsp_engine::EngineVector<int32_t> loopFirst;
    trsp_engine::EngineVector<Successor> loopSuccessors;

    /* Everything the read functions above look at, except the id
     * mappers, which keep their own. */
    GraphArrays read;
};

#endif /* TRSP_GRAPH_H */
