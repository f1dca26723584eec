/*
 * locality_order.cpp
 *
 * The engine's internal numbering of nodes and edges, chosen for memory
 * locality whatever the order of the input rows.  A search walks from a
 * node to its neighbours, so nodes are numbered in breadth-first order over
 * the graph and edges in the order that walk first meets them.  Neighbours
 * then get close numbers, and the records a search touches one after the
 * other lie close together, also when the rows came in random order.  Rows
 * that are in a local order already keep their numbering.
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
} // namespace trsp_engine

namespace
{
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
 * indices) an edge's ends, or an edge and its place in the node order, may
 * lie in the median for the layout to count as local. */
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
} // namespace

/* Rows that come in a local order (a grid written row by row, a table
 * clustered along the network) already give the search its locality, and
 * renumbering them would cost more than it saves; small graphs fit the
 * caches either way.  A median over evenly spaced edges tells both. */
bool Graph::inputLayoutIsLocal() const
{
    const size_t edgeCount = edgeVector.size();
    const int64_t nodeCount = realNodeCount;
    const int64_t window = std::max(kLocalSpanFloor, nodeCount / kLocalSpanShare);
    if (nodeCount <= window)
        return true;
    const size_t step = std::max<size_t>(1, edgeCount / kLayoutSamples);
    trsp_engine::EngineVector<int64_t> endSpan, orderSpan;
    endSpan.reserve(edgeCount / step + 1);
    orderSpan.reserve(edgeCount / step + 1);
    for (size_t i = 0; i < edgeCount; i += step)
    {
        const GraphEdgeInfo &e = edgeVector[i];
        const int64_t expected = static_cast<int64_t>(static_cast<double>(i) * nodeCount / edgeCount);
        endSpan.push_back(std::llabs(static_cast<int64_t>(e.startNode) - e.endNode));
        orderSpan.push_back(std::llabs(static_cast<int64_t>(e.startNode) - expected));
    }
    auto median = [](trsp_engine::EngineVector<int64_t> &spans) {
        std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
        return spans[spans.size() / 2];
    };
    return median(endSpan) <= window && median(orderSpan) <= window;
}

void Graph::orderForLocality()
{
    using trsp_engine::EngineVector;
    using trsp_engine::LocalityPolicy;
    isRenumbered = false;
    runSlots.clear();
    if (trsp_engine::localityPolicy == LocalityPolicy::Never ||
        (trsp_engine::localityPolicy == LocalityPolicy::WhenScattered && inputLayoutIsLocal()))
        return;
    isRenumbered = true;
    const size_t edgeCount = edgeVector.size();
    const size_t nodeCount = static_cast<size_t>(realNodeCount);

    /* Each node's incident edges in input order, a loop twice: an edge's
     * place in a node's list is its place in the node's successor run,
     * which the adjacency then needs no sort to find (runSlots).  Counting
     * the edges at each node in input order gives those places. */
    EngineVector<int32_t> firstIncidence(nodeCount + 1, 0);
    FlatArray<uint32_t> slotsByInput;
    slotsByInput.reset(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i)
    {
        const GraphEdgeInfo &e = edgeVector[i];
        const int32_t atStart = firstIncidence[static_cast<size_t>(e.startNode) + 1]++;
        const int32_t atEnd = firstIncidence[static_cast<size_t>(e.endNode) + 1]++;
        slotsByInput[i] = static_cast<uint32_t>(atStart) | static_cast<uint32_t>(atEnd) << kRunSlotBits;
    }
    int32_t longestList = 0;
    for (size_t n = 0; n < nodeCount; ++n)
    {
        longestList = std::max(longestList, firstIncidence[n + 1]);
        firstIncidence[n + 1] += firstIncidence[n];
    }
    const bool slotsFit = longestList <= static_cast<int32_t>(kRunSlotMask) + 1;
    EngineVector<Incidence> incidence(static_cast<size_t>(firstIncidence[nodeCount]));
    if (slotsFit)
    {
        for (size_t i = 0; i < edgeCount; ++i)
        {
            const GraphEdgeInfo &e = edgeVector[i];
            const int32_t index = static_cast<int32_t>(i);
            const uint32_t slots = slotsByInput[i];
            incidence[static_cast<size_t>(firstIncidence[static_cast<size_t>(e.startNode)]) + (slots & kRunSlotMask)] = {
                index, e.endNode};
            incidence[static_cast<size_t>(firstIncidence[static_cast<size_t>(e.endNode)]) + (slots >> kRunSlotBits)] = {
                e.startNode == e.endNode ? kSecondLoopEntry : index, e.startNode};
        }
    }
    else
    {
        /* A list too long for the slots' bits: filled in input order, and
         * the adjacency sorts its runs. */
        slotsByInput.release();
        EngineVector<int32_t> cursor(firstIncidence.begin(), firstIncidence.end() - 1);
        for (size_t i = 0; i < edgeCount; ++i)
        {
            const GraphEdgeInfo &e = edgeVector[i];
            const int32_t index = static_cast<int32_t>(i);
            incidence[static_cast<size_t>(cursor[static_cast<size_t>(e.startNode)]++)] = {index, e.endNode};
            incidence[static_cast<size_t>(cursor[static_cast<size_t>(e.endNode)]++)] = {
                e.startNode == e.endNode ? kSecondLoopEntry : index, e.startNode};
        }
    }
    trsp_engine::pollInterrupt();

    /* Breadth-first: denseOfNode doubles as the queue. */
    EngineVector<int32_t> rankOfNode(nodeCount, -1);
    EngineVector<int32_t> denseOfNode(nodeCount);
    EngineVector<int32_t> newIndex(edgeCount);
    int32_t ranked = 0;
    int32_t numbered = 0;
    size_t head = 0;
    /* The walk starts at a node of least degree, as Cuthill and McKee's
     * does: such a node tends to lie at the edge of the network (a corner,
     * a dead end), which keeps the walk's fronts short; further components
     * start at their lowest dense node. */
    size_t first = 0;
    for (size_t n = 0; n < nodeCount; ++n)
    {
        const int32_t degree = firstIncidence[n + 1] - firstIncidence[n];
        const int32_t best = firstIncidence[first + 1] - firstIncidence[first];
        if (degree > 0 && (best == 0 || degree < best))
            first = n;
    }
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
                __builtin_prefetch(&firstIncidence[static_cast<size_t>(denseOfNode[head + kListPlacesAhead])]);
            if (head + kListsAhead < static_cast<size_t>(ranked))
                __builtin_prefetch(
                    &incidence[static_cast<size_t>(firstIncidence[static_cast<size_t>(denseOfNode[head + kListsAhead])])]);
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
            for (int32_t k = firstIncidence[static_cast<size_t>(node)]; k < firstIncidence[static_cast<size_t>(node) + 1];
                 ++k)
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
    incidence = EngineVector<Incidence>();
    firstIncidence = EngineVector<int32_t>();

    edgeIdToIndex.renumberValues(newIndex.data());
    inputPosition.assign(edgeCount, 0);
    if (slotsFit)
        runSlots.resize(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i)
    {
        const size_t to = static_cast<size_t>(newIndex[i]);
        inputPosition[to] = static_cast<int32_t>(i);
        if (slotsFit)
            runSlots[to] = slotsByInput[i];
    }
    slotsByInput.release();

    /* Gathered into a new array: independent loads, which the processor
     * overlaps, where moving records in place would chain every miss to the
     * one before. */
    newIndex = EngineVector<int32_t>();
    EngineVector<GraphEdgeInfo> ordered;
    ordered.reserve(edgeVector.capacity());
    for (size_t k = 0; k < edgeCount; ++k)
    {
        if (k + kRecordsAhead < edgeCount)
            __builtin_prefetch(&edgeVector[static_cast<size_t>(inputPosition[k + kRecordsAhead])]);
        GraphEdgeInfo e = edgeVector[static_cast<size_t>(inputPosition[k])];
        e.startNode = rankOfNode[static_cast<size_t>(e.startNode)];
        e.endNode = rankOfNode[static_cast<size_t>(e.endNode)];
        ordered.push_back(e);
    }
    edgeVector.swap(ordered);

    nodeRank = std::move(rankOfNode);
    nodeDense = std::move(denseOfNode);
}
