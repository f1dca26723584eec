/*
 * graph_construction.cpp
 *
 * Building the graph from edge records: duplicate ids dropped (the first
 * record with an id wins), nodes renumbered densely, and the per-node runs
 * laid out as one CSR array in the order the edges were added.
 *
 * The successor list of a non-loop edge at one of its nodes is that node's
 * run without the edge itself, so it is read straight from the CSR run.  A
 * loop at node n has a list of its own: the edges stored at n before it,
 * then every later entry at n twice (a later edge meets both of the loop's
 * two entries in n's run, and each meeting links it once).
 */
#include <algorithm>
#include <new>

#include "engine_hooks.h"
#include "graph/graph.h"

namespace
{
/* States are 2 * edgeIndex + forward in an int32_t, with -1 free. */
constexpr uint64_t kMaxEdges = (uint64_t{1} << 30) - 4;
}  // namespace

void Graph::construct(const ::edge *edges, uint32_t count)
{
    if (!storeEdges(edges, count))
        renumberNodes();
    orderForLocality();
    publish();
}

void Graph::publish()
{
    read = GraphArrays{viewOf(edgeVector), {}, {}, isRenumbered, realNodeCount, viewOf(inputPosition),
                       viewOf(nodeRank), viewOf(nodeDense), viewOf(nodeFirstOut), viewOf(nodeSuccessors),
                       viewOf(loopEdges), viewOf(loopFirst), viewOf(loopSuccessors)};
}

GraphArrays Graph::arrays() const
{
    GraphArrays all = read;
    all.edgeIds = edgeIdToIndex.arrays();
    all.nodeIds = nodeNumbering.arrays();
    return all;
}

void Graph::attach(const GraphArrays &arrays)
{
    read = arrays;
    edgeIdToIndex.attach(arrays.edgeIds);
    nodeNumbering.attach(arrays.nodeIds);
}

/* The smallest and largest edge id and node id of the records. */
void Graph::scanRanges(const ::edge *edges, uint32_t count, int32_t (&idRange)[2],
                       int32_t (&nodeRange)[2]) const
{
    idRange[0] = idRange[1] = edges[0].id;
    nodeRange[0] = nodeRange[1] = edges[0].source;
    for (uint32_t i = 0; i < count; ++i)
    {
        idRange[0] = std::min(idRange[0], edges[i].id);
        idRange[1] = std::max(idRange[1], edges[i].id);
        nodeRange[0] = std::min({nodeRange[0], edges[i].source, edges[i].target});
        nodeRange[1] = std::max({nodeRange[1], edges[i].source, edges[i].target});
    }
}

/* Stores the records, dropping repeated ids.  When the node ids are close
 * together the nodes are numbered directly (id - smallest) on the way and
 * the result is true; otherwise the stored edges keep their input node ids
 * for renumberNodes. */
bool Graph::storeEdges(const ::edge *edges, uint32_t count)
{
    if (count == 0)
        return false;
    if (count > kMaxEdges)
        throw std::bad_alloc();
    edgeVector.reserve(count);

    int32_t idRange[2], nodeRange[2];
    scanRanges(edges, count, idRange, nodeRange);
    /* Nodes of dropped records fall inside the range too; they touch no
     * stored edge, so they are no nodes of the graph. */
    const bool nodesDense = useDirectTable(nodeRange[0], nodeRange[1], 2 * uint64_t{count});
    const int64_t nodeBase = nodesDense ? nodeRange[0] : 0;
    if (nodesDense)
    {
        nodeNumbering.initDirect(nodeRange[0], nodeRange[1]);
        realNodeCount = nodeNumbering.size();
        if (static_cast<uint32_t>(realNodeCount) > kReachedRunMask)
            throw std::bad_alloc();
    }
    if (useDirectTable(idRange[0], idRange[1], count))
    {
        edgeIdToIndex.initDirect(idRange[0], idRange[1]);
        storeByDirectIds(edges, count, nodeBase);
    }
    else
        storeBySortedIds(edges, count, nodeBase);
    return nodesDense;
}

namespace
{
GraphEdgeInfo storedRecord(const ::edge &e, int64_t nodeBase)
{
    return GraphEdgeInfo{e.reverse_cost, e.cost, static_cast<int32_t>(e.source - nodeBase),
                         static_cast<int32_t>(e.target - nodeBase), e.id};
}
}  // namespace

/* Ids close together: a direct table finds each id's first record. */
void Graph::storeByDirectIds(const ::edge *edges, uint32_t count, int64_t nodeBase)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if ((i & (trsp_engine::kPollStride * 16 - 1)) == 0)
            trsp_engine::pollInterrupt();
        int32_t &slot = edgeIdToIndex.directSlot(edges[i].id);
        if (slot != -1)
            continue;
        slot = static_cast<int32_t>(edgeVector.size());
        edgeVector.push_back(storedRecord(edges[i], nodeBase));
    }
}

/* Widely spread ids: find each id's first record by sorting. */
void Graph::storeBySortedIds(const ::edge *edges, uint32_t count, int64_t nodeBase)
{
    trsp_engine::EngineVector<std::pair<int32_t, int32_t>> byId(count);
    for (uint32_t i = 0; i < count; ++i)
        byId[i] = {edges[i].id, static_cast<int32_t>(i)};
    std::sort(byId.begin(), byId.end());
    trsp_engine::pollInterrupt();
    trsp_engine::EngineVector<uint8_t> keep(count, 0);
    size_t unique = 0;
    for (size_t k = 0; k < byId.size(); ++k)
        if (k == 0 || byId[k].first != byId[k - 1].first)
        {
            keep[static_cast<size_t>(byId[k].second)] = 1;
            byId[unique++] = byId[k];
        }
    byId.resize(unique);
    trsp_engine::EngineVector<int32_t> indexOfRecord(count, -1);
    for (uint32_t i = 0; i < count; ++i)
        if (keep[i])
        {
            indexOfRecord[i] = static_cast<int32_t>(edgeVector.size());
            edgeVector.push_back(storedRecord(edges[i], nodeBase));
        }
    for (auto &entry : byId)
        entry.second = indexOfRecord[static_cast<size_t>(entry.second)];
    edgeIdToIndex.initSorted(std::move(byId));
}

/* Replaces the input node ids of the stored edges by dense indices. */
void Graph::renumberNodes()
{
    if (edgeVector.empty())
    {
        nodeNumbering.initDirect(0, -1);
        realNodeCount = 0;
        return;
    }
    int32_t minId = edgeVector[0].startNode, maxId = minId;
    for (const GraphEdgeInfo &e : edgeVector)
    {
        minId = std::min({minId, e.startNode, e.endNode});
        maxId = std::max({maxId, e.startNode, e.endNode});
    }
    if (useDirectTable(minId, maxId, 2 * uint64_t{edgeVector.size()}))
    {
        nodeNumbering.initDirect(minId, maxId);
    }
    else
    {
        trsp_engine::EngineVector<int32_t> ids;
        ids.reserve(2 * edgeVector.size());
        for (const GraphEdgeInfo &e : edgeVector)
        {
            ids.push_back(e.startNode);
            ids.push_back(e.endNode);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        ids.shrink_to_fit();
        nodeNumbering.initSorted(std::move(ids));
    }
    for (GraphEdgeInfo &e : edgeVector)
    {
        e.startNode = nodeNumbering.find(e.startNode);
        e.endNode = nodeNumbering.find(e.endNode);
    }
    realNodeCount = nodeNumbering.size();
    if (static_cast<uint32_t>(realNodeCount) > kReachedRunMask)
        throw std::bad_alloc();
}

/* Writes the run entries of every edge at the places that placesOf(edge,
 * index) gives for its entry at its start node and at its end node (a
 * loop's two entries at its node). */
template <class Places>
void Graph::fillRuns(const int32_t *edgeBlock, Places placesOf)
{
    for (size_t i = 0; i < edgeVector.size(); ++i)
    {
        const GraphEdgeInfo &e = edgeVector[i];
        const std::pair<size_t, size_t> places = placesOf(e, i);
        const int32_t forward = static_cast<int32_t>(2 * i + 1);
        const bool ruled = edgeBlock != nullptr && edgeBlock[i] >= 0;
        const uint32_t flags = (e.startNode == e.endNode ? kLoopEdgeFlag : 0) | (ruled ? kRuledEdgeFlag : 0);
        const uint32_t toEnd = static_cast<uint32_t>(nodeFirstOut[static_cast<size_t>(e.endNode)]) | flags;
        const uint32_t toStart = static_cast<uint32_t>(nodeFirstOut[static_cast<size_t>(e.startNode)]) |
            flags;
        nodeSuccessors[places.first] = Successor{e.cost, forward, toEnd};
        nodeSuccessors[places.second] = e.startNode == e.endNode
            ? Successor{e.cost, forward, toEnd}
            : Successor{e.reverseCost, forward - 1, toStart};
    }
}

void Graph::buildAdjacency(const int32_t *edgeBlock)
{
    const size_t nodeCount = static_cast<size_t>(realNodeCount);
    if (2 * edgeVector.size() + nodeCount > kReachedRunMask)
        throw std::bad_alloc();

    /* Run starts: each node's entries plus its end marker. */
    nodeFirstOut.assign(nodeCount + 1, 0);
    for (const GraphEdgeInfo &e : edgeVector)
    {
        ++nodeFirstOut[static_cast<size_t>(e.startNode) + 1];
        ++nodeFirstOut[static_cast<size_t>(e.endNode) + 1];
    }
    for (size_t n = 0; n < nodeCount; ++n)
        nodeFirstOut[n + 1] += nodeFirstOut[n] + 1;

    nodeSuccessors.reset(2 * edgeVector.size() + nodeCount);
    for (size_t n = 1; n <= nodeCount; ++n)
        nodeSuccessors[static_cast<size_t>(nodeFirstOut[n]) - 1] = kRunEndMarker;
    if (!runSlots.empty())
    {
        /* The places in their nodes' runs that the renumbering recorded. */
        fillRuns(edgeBlock, [this](const GraphEdgeInfo &e, size_t i) {
            const uint32_t slots = runSlots[i];
            return std::pair<size_t, size_t>{
                static_cast<size_t>(nodeFirstOut[static_cast<size_t>(e.startNode)]) + (slots & kRunSlotMask),
                static_cast<size_t>(nodeFirstOut[static_cast<size_t>(e.endNode)]) + (slots >> kRunSlotBits)};
        });
    }
    else
    {
        trsp_engine::EngineVector<int32_t> cursor(nodeFirstOut.begin(), nodeFirstOut.end() - 1);
        fillRuns(edgeBlock, [&cursor](const GraphEdgeInfo &e, size_t) {
            const size_t atStart = static_cast<size_t>(cursor[static_cast<size_t>(e.startNode)]++);
            return std::pair<size_t, size_t>{atStart,
                                             static_cast<size_t>(cursor[static_cast<size_t>(e.endNode)]++)};
        });
        if (isRenumbered)
            sortRunsByInputPosition();
    }
    buildLoopLists();
}

/* The runs were filled in edge index order.  Most are short; a long one
 * (a node with thousands of edges) is not left to the insertion sort. */
void Graph::sortRunsByInputPosition()
{
    constexpr ptrdiff_t kShortRun = 32;
    auto earlier = [this](const Successor &a, const Successor &b) {
        return inputPosition[static_cast<size_t>(a.state >> 1)] <
            inputPosition[static_cast<size_t>(b.state >> 1)];
    };
    const size_t nodeCount = nodeFirstOut.size() - 1;
    for (size_t n = 0; n < nodeCount; ++n)
    {
        Successor *run = nodeSuccessors.data() + nodeFirstOut[n];
        Successor *end = nodeSuccessors.data() + nodeFirstOut[n + 1] - 1;
        if (end - run > kShortRun)
        {
            std::sort(run, end, earlier);
            continue;
        }
        for (Successor *p = run + 1; p < end; ++p)
        {
            const Successor moving = *p;
            Successor *q = p;
            for (; q > run && earlier(moving, q[-1]); --q)
                *q = q[-1];
            *q = moving;
        }
    }
}

void Graph::buildLoopLists()
{
    loopEdges.clear();
    loopFirst.clear();
    loopSuccessors.clear();
    for (size_t i = 0; i < edgeVector.size(); ++i)
    {
        const GraphEdgeInfo &loop = edgeVector[i];
        if (loop.startNode != loop.endNode)
            continue;
        loopEdges.push_back(static_cast<int32_t>(i));
        loopFirst.push_back(static_cast<int32_t>(loopSuccessors.size()));
        bool after = false;
        const size_t node = static_cast<size_t>(loop.startNode);
        for (int32_t k = nodeFirstOut[node]; k < nodeFirstOut[node + 1] - 1; ++k)
        {
            const Successor &s = nodeSuccessors[static_cast<size_t>(k)];
            if ((s.state >> 1) == static_cast<int32_t>(i))
            {
                after = true;
                continue;
            }
            loopSuccessors.push_back(s);
            if (after)
                loopSuccessors.push_back(s);
        }
        loopSuccessors.push_back(kRunEndMarker);
    }
    publish();
}

const Successor *Graph::loopListBegin(int32_t edgeIndex) const
{
    const ArrayView<int32_t> &loops = read.loopEdges;
    size_t k = static_cast<size_t>(std::lower_bound(loops.begin(), loops.end(), edgeIndex) - loops.begin());
    return read.loopSuccessors.data() + read.loopFirst[k];
}

int32_t Graph::nodeIdOf(int32_t node) const
{
    if (node < 0 || node >= read.nodeCount)
        return -1;
    return nodeNumbering.idOf(read.isRenumbered ? read.nodeDense[static_cast<size_t>(node)] : node);
}

int32_t Graph::findNode(int32_t nodeId) const
{
    const int32_t dense = nodeNumbering.find(nodeId);
    return dense < 0 || !read.isRenumbered ? dense : read.nodeRank[static_cast<size_t>(dense)];
}
