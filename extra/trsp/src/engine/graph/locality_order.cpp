/*
 * locality_order.cpp
 *
 * The engine's internal numbering of nodes and edges, chosen for memory
 * locality whatever the order of the input rows.  A search walks from a
 * node to its neighbours, so nodes are numbered in breadth-first order over
 * the graph and edges in the order that walk first meets them.  Neighbours
 * then get close numbers, and the records a search touches one after the
 * other lie close together, also when the rows came in random order.  Rows
 * that are in a local order already keep their numbering
 * (inputLayoutIsLocal).
 *
 * Nothing observable follows the internal numbers: each edge keeps its
 * input position (inputPosition), which breaks ties in the queue and
 * orders the successor runs, and nodes map back to their ids for the rows.
 */
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "graph/graph.h"
#include "engine_hooks.h"

namespace trsp_engine
{
LocalityPolicy localityPolicy = LocalityPolicy::WhenScattered;
}  // namespace trsp_engine

namespace
{
using trsp_engine::EngineVector;

/* One end of an edge as seen from the other: the edge and the node it
 * leads to.  A loop has two entries, as in its node's run; the second
 * names no edge. */
struct Incidence
{
    int32_t edgeIndex;
    int32_t otherNode;
};
constexpr int32_t kSecondLoopEntry = -1;

/* Edges looked at to judge the input's layout, and how far apart (in node
 * indices) an edge's ends, or the ends of two rows that follow each other,
 * may lie in the median for the layout to count as local. */
constexpr size_t kLayoutSamples = 4096;
constexpr int64_t kLocalSpanFloor = 4096;
constexpr int64_t kLocalSpanShare = 64;
/* How many queued nodes ahead the walk prefetches a list's place, the list,
 * and the ranks and new edge numbers its entries name; how many records
 * ahead the gather prefetches. */
constexpr size_t kListPlacesAhead = 16;
constexpr size_t kListsAhead = 8;
constexpr size_t kEntriesAhead = 2;
constexpr size_t kRecordsAhead = 64;

int64_t nodeDistance(int32_t a, int32_t b)
{
    return std::llabs(static_cast<int64_t>(a) - b);
}

/* How far apart the nearest ends of two rows lie. */
int64_t rowDistance(const GraphEdgeInfo &a, const GraphEdgeInfo &b)
{
    return std::min({nodeDistance(a.startNode, b.startNode), nodeDistance(a.startNode, b.endNode),
                     nodeDistance(a.endNode, b.startNode), nodeDistance(a.endNode, b.endNode)});
}

int64_t median(EngineVector<int64_t> &spans)
{
    std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
    return spans[spans.size() / 2];
}

/* Each node's incident edges in input order, a loop twice, as one array
 * with each node's list starting at first[node]. */
struct IncidenceLists
{
    EngineVector<int32_t> first;
    EngineVector<Incidence> entries;
    /* Each input edge's places in the lists of its start node (low bits)
     * and end node (high bits); released when a list is too long for the
     * bits (slotsFit false). */
    FlatArray<uint32_t> slotsByInput;
    bool slotsFit = false;
};

/* An edge's place in a node's list is its place in the node's successor
 * run, which the adjacency then needs no sort to find (runSlots).
 * Counting the edges at each node in input order gives those places, and
 * the counts the lists' starts. */
void countListPlaces(const EngineVector<GraphEdgeInfo> &edges, size_t nodeCount, uint32_t slotBits,
                     IncidenceLists &lists)
{
    const size_t edgeCount = edges.size();
    lists.first.assign(nodeCount + 1, 0);
    lists.slotsByInput.reset(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i)
    {
        const GraphEdgeInfo &e = edges[i];
        const int32_t atStart = lists.first[static_cast<size_t>(e.startNode) + 1]++;
        const int32_t atEnd = lists.first[static_cast<size_t>(e.endNode) + 1]++;
        lists.slotsByInput[i] = static_cast<uint32_t>(atStart) | static_cast<uint32_t>(atEnd) << slotBits;
    }
    int32_t longestList = 0;
    for (size_t n = 0; n < nodeCount; ++n)
    {
        longestList = std::max(longestList, lists.first[n + 1]);
        lists.first[n + 1] += lists.first[n];
    }
    lists.slotsFit = longestList <= static_cast<int32_t>((1u << slotBits) - 1) + 1;
}

void fillListsBySlots(const EngineVector<GraphEdgeInfo> &edges, uint32_t slotBits, IncidenceLists &lists)
{
    const uint32_t slotMask = (1u << slotBits) - 1;
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const GraphEdgeInfo &e = edges[i];
        const int32_t index = static_cast<int32_t>(i);
        const uint32_t slots = lists.slotsByInput[i];
        lists.entries[static_cast<size_t>(lists.first[static_cast<size_t>(e.startNode)]) +
                      (slots & slotMask)] = {index, e.endNode};
        lists.entries[static_cast<size_t>(lists.first[static_cast<size_t>(e.endNode)]) +
                      (slots >> slotBits)] = {e.startNode == e.endNode ? kSecondLoopEntry : index,
                                              e.startNode};
    }
}

/* A list too long for the slots' bits: filled in input order, and the
 * adjacency sorts its runs. */
void fillListsInInputOrder(const EngineVector<GraphEdgeInfo> &edges, IncidenceLists &lists)
{
    lists.slotsByInput.release();
    EngineVector<int32_t> cursor(lists.first.begin(), lists.first.end() - 1);
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const GraphEdgeInfo &e = edges[i];
        const int32_t index = static_cast<int32_t>(i);
        lists.entries[static_cast<size_t>(cursor[static_cast<size_t>(e.startNode)]++)] = {index, e.endNode};
        lists.entries[static_cast<size_t>(cursor[static_cast<size_t>(e.endNode)]++)] = {
            e.startNode == e.endNode ? kSecondLoopEntry : index, e.startNode};
    }
}

void listIncidence(const EngineVector<GraphEdgeInfo> &edges, size_t nodeCount, uint32_t slotBits,
                   IncidenceLists &lists)
{
    countListPlaces(edges, nodeCount, slotBits, lists);
    lists.entries.resize(static_cast<size_t>(lists.first[nodeCount]));
    if (lists.slotsFit)
        fillListsBySlots(edges, slotBits, lists);
    else
        fillListsInInputOrder(edges, lists);
}

/* The walk starts at a node of least degree, as Cuthill and McKee's does:
 * such a node tends to lie at the edge of the network (a corner, a dead
 * end), which keeps the walk's fronts short. */
size_t leastDegreeNode(const IncidenceLists &lists, size_t nodeCount)
{
    size_t first = 0;
    for (size_t n = 0; n < nodeCount; ++n)
    {
        const int32_t degree = lists.first[n + 1] - lists.first[n];
        const int32_t best = lists.first[first + 1] - lists.first[first];
        if (degree > 0 && (best == 0 || degree < best))
            first = n;
    }
    return first;
}

/* The new numbers: each node's rank in the walk, the nodes in rank order
 * (which doubles as the walk's queue), each input edge's new index. */
struct BreadthFirstOrder
{
    EngineVector<int32_t> rankOfNode;
    EngineVector<int32_t> denseOfNode;
    EngineVector<int32_t> newIndex;
};

/* Breadth-first from a node of least degree; further components start at
 * their lowest dense node.  denseOfNode doubles as the queue. */
void numberBreadthFirst(const IncidenceLists &lists, size_t nodeCount, size_t edgeCount,
                        BreadthFirstOrder &order)
{
    const EngineVector<int32_t> &firstIncidence = lists.first;
    const EngineVector<Incidence> &incidence = lists.entries;
    EngineVector<int32_t> rankOfNode(nodeCount, -1);
    EngineVector<int32_t> denseOfNode(nodeCount);
    EngineVector<int32_t> newIndex(edgeCount);
    int32_t ranked = 0;
    int32_t numbered = 0;
    size_t head = 0;
    const size_t first = leastDegreeNode(lists, nodeCount);
    for (size_t k = 0; k <= nodeCount; ++k)
    {
        const size_t seed = k == 0 ? first : k - 1;
        if (seed >= nodeCount || rankOfNode[seed] >= 0)
            continue;
        rankOfNode[seed] = ranked;
        denseOfNode[static_cast<size_t>(ranked++)] = static_cast<int32_t>(seed);
        for (; head < static_cast<size_t>(ranked); ++head)
        {
            if ((head & (trsp_engine::kPollStride * 16 - 1)) == 0)
                trsp_engine::pollInterrupt();
            /* The queue says which lists come next: their places lie
             * anywhere, so start loading them a few nodes ahead. */
            if (head + kListPlacesAhead < static_cast<size_t>(ranked))
                __builtin_prefetch(
                    &firstIncidence[static_cast<size_t>(denseOfNode[head + kListPlacesAhead])]);
            if (head + kListsAhead < static_cast<size_t>(ranked))
                __builtin_prefetch(&incidence[static_cast<size_t>(
                    firstIncidence[static_cast<size_t>(denseOfNode[head + kListsAhead])])]);
            if (head + kEntriesAhead < static_cast<size_t>(ranked))
            {
                const size_t ahead = static_cast<size_t>(denseOfNode[head + kEntriesAhead]);
                for (int32_t k = firstIncidence[ahead]; k < firstIncidence[ahead + 1]; ++k)
                {
                    const Incidence &step = incidence[static_cast<size_t>(k)];
                    __builtin_prefetch(&rankOfNode[static_cast<size_t>(step.otherNode)]);
                    if (step.edgeIndex != kSecondLoopEntry)
                        __builtin_prefetch(&newIndex[static_cast<size_t>(step.edgeIndex)], 1);
                }
            }
            const int32_t node = denseOfNode[head];
            const int32_t nodeRankNow = static_cast<int32_t>(head);
            /* An edge is numbered at its end of lower rank (a loop at its
             * node): the other end is new, or comes later in the queue. */
            for (int32_t k = firstIncidence[static_cast<size_t>(node)];
                 k < firstIncidence[static_cast<size_t>(node) + 1]; ++k)
            {
                const Incidence &step = incidence[static_cast<size_t>(k)];
                if (step.edgeIndex == kSecondLoopEntry)
                    continue;
                int32_t &rank = rankOfNode[static_cast<size_t>(step.otherNode)];
                if (rank < 0)
                {
                    rank = ranked;
                    denseOfNode[static_cast<size_t>(ranked++)] = step.otherNode;
                }
                if (rank > nodeRankNow || step.otherNode == node)
                    newIndex[static_cast<size_t>(step.edgeIndex)] = numbered++;
            }
        }
    }
    order.rankOfNode = std::move(rankOfNode);
    order.denseOfNode = std::move(denseOfNode);
    order.newIndex = std::move(newIndex);
}

/* Each new edge index's input position, and its run places when they fit. */
void placeByNewIndex(const EngineVector<int32_t> &newIndex, const IncidenceLists &lists,
                     EngineVector<int32_t> &inputPosition, EngineVector<uint32_t> &runSlots)
{
    const size_t edgeCount = newIndex.size();
    inputPosition.assign(edgeCount, 0);
    if (lists.slotsFit)
        runSlots.resize(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i)
    {
        const size_t to = static_cast<size_t>(newIndex[i]);
        inputPosition[to] = static_cast<int32_t>(i);
        if (lists.slotsFit)
            runSlots[to] = lists.slotsByInput[i];
    }
}

/* Gathered into a new array: independent loads, which the processor
 * overlaps, where moving records in place would chain every miss to the one
 * before. */
void gatherInNewOrder(EngineVector<GraphEdgeInfo> &edges, const EngineVector<int32_t> &inputPosition,
                      const EngineVector<int32_t> &rankOfNode)
{
    const size_t edgeCount = edges.size();
    EngineVector<GraphEdgeInfo> ordered;
    ordered.reserve(edges.capacity());
    for (size_t k = 0; k < edgeCount; ++k)
    {
        if (k + kRecordsAhead < edgeCount)
            __builtin_prefetch(&edges[static_cast<size_t>(inputPosition[k + kRecordsAhead])]);
        GraphEdgeInfo e = edges[static_cast<size_t>(inputPosition[k])];
        e.startNode = rankOfNode[static_cast<size_t>(e.startNode)];
        e.endNode = rankOfNode[static_cast<size_t>(e.endNode)];
        ordered.push_back(e);
    }
    edges.swap(ordered);
}
}  // namespace

/* The search reads a node's run and then its edges' records, so the rows
 * give it locality when an edge's ends have close node numbers and rows
 * that follow each other share or neighbour nodes: a table written
 * intersection by intersection, street by street (in any order of the
 * streets, in one pass or two), way by way, or clustered along the
 * network.  Renumbering such rows costs more than it saves; it pays when
 * the node numbers are scattered over the network, or the rows are.
 * Small graphs fit the caches either way.  Medians over evenly spaced
 * rows tell. */
bool Graph::inputLayoutIsLocal() const
{
    const size_t edgeCount = edgeVector.size();
    const int64_t nodeCount = realNodeCount;
    const int64_t window = std::max(kLocalSpanFloor, nodeCount / kLocalSpanShare);
    if (nodeCount <= window || edgeCount < 2)
        return true;
    const size_t step = std::max<size_t>(1, (edgeCount - 1) / kLayoutSamples);
    EngineVector<int64_t> endSpan, rowSpan;
    endSpan.reserve(edgeCount / step + 1);
    rowSpan.reserve(edgeCount / step + 1);
    for (size_t i = 0; i + 1 < edgeCount; i += step)
    {
        const GraphEdgeInfo &e = edgeVector[i];
        endSpan.push_back(nodeDistance(e.startNode, e.endNode));
        rowSpan.push_back(rowDistance(e, edgeVector[i + 1]));
    }
    return median(endSpan) <= window && median(rowSpan) <= window;
}

void Graph::orderForLocality()
{
    using trsp_engine::LocalityPolicy;
    isRenumbered = false;
    runSlots.clear();
    if (trsp_engine::localityPolicy == LocalityPolicy::Never ||
        (trsp_engine::localityPolicy == LocalityPolicy::WhenScattered && inputLayoutIsLocal()))
        return;
    isRenumbered = true;
    const size_t nodeCount = static_cast<size_t>(realNodeCount);

    IncidenceLists lists;
    listIncidence(edgeVector, nodeCount, kRunSlotBits, lists);
    trsp_engine::pollInterrupt();

    BreadthFirstOrder order;
    numberBreadthFirst(lists, nodeCount, edgeVector.size(), order);
    lists.entries = EngineVector<Incidence>();
    lists.first = EngineVector<int32_t>();

    edgeIdToIndex.renumberValues(order.newIndex.data());
    placeByNewIndex(order.newIndex, lists, inputPosition, runSlots);
    lists.slotsByInput.release();
    order.newIndex = EngineVector<int32_t>();

    gatherInNewOrder(edgeVector, inputPosition, order.rankOfNode);
    nodeRank = std::move(order.rankOfNode);
    nodeDense = std::move(order.denseOfNode);
}
