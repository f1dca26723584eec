/*
 * graph_construction.cpp
 *
 * Building the graph from edge records: duplicate ids dropped (the first
 * record with an id wins), nodes renumbered densely, and the per-node edge
 * lists laid out as one CSR array in the order the edges were added.
 *
 * The successor list of a non-loop edge at one of its nodes is that node's
 * list without the edge itself, so it is read straight from the CSR run.  A
 * loop at node n has a list of its own: the edges stored at n before it,
 * then every later entry at n twice (a later edge meets both of the loop's
 * two entries in n's list, and each meeting links it once).
 */
#include <algorithm>
#include <new>

#include "graph/GraphDefinition.h"
#include "engine_hooks.h"

namespace
{
/* States are 2 * edgeIndex + forward in an int32_t, with -1 free. */
constexpr uint64_t kMaxEdges = (uint64_t{1} << 30) - 4;
} // namespace

void GraphDefinition::init()
{
    isStartVirtual = false;
    isEndVirtual = false;
}

void GraphDefinition::ensureConstructed(const edge *edges, uint32_t edgeCount)
{
    if (isGraphConstructed)
        return;
    init();
    construct_graph(edges, edgeCount);
    isGraphConstructed = true;
}

bool GraphDefinition::construct_graph(const edge *edges, uint32_t count)
{
    if (!storeEdges(edges, count))
        renumberNodes();
    realEdgeCount = edgeVector.size();
    orderForLocality();
    return true;
}

/* Stores the records, dropping repeated ids.  When the node ids are close
 * together the nodes are numbered directly (id - smallest) on the way and
 * the result is true; otherwise the stored edges keep their input node ids
 * for renumberNodes. */
bool GraphDefinition::storeEdges(const edge *edges, uint32_t count)
{
    if (count == 0)
        return false;
    if (count > kMaxEdges)
        throw std::bad_alloc();
    edgeVector.reserve(edgeVector.size() + count + 4);

    int32_t minId = edges[0].id, maxId = edges[0].id;
    int32_t minNode = edges[0].source, maxNode = edges[0].source;
    for (uint32_t i = 0; i < count; ++i)
    {
        minId = std::min(minId, edges[i].id);
        maxId = std::max(maxId, edges[i].id);
        minNode = std::min({minNode, edges[i].source, edges[i].target});
        maxNode = std::max({maxNode, edges[i].source, edges[i].target});
    }

    /* Nodes of dropped records fall inside the range too; they touch no
     * stored edge, so they are no nodes of the graph. */
    const bool nodesDense = useDirectTable(minNode, maxNode, 2 * uint64_t{count});
    const int64_t nodeBase = nodesDense ? minNode : 0;
    if (nodesDense)
    {
        nodeNumbering.initDirect(minNode, maxNode);
        realNodeCount = nodeNumbering.size();
        if (static_cast<uint32_t>(realNodeCount) > kReachedRunMask)
            throw std::bad_alloc();
    }
    auto store = [this, nodeBase](const edge &e) {
        edgeVector.push_back(GraphEdgeInfo{e.reverse_cost, e.cost, static_cast<int32_t>(e.source - nodeBase),
                                           static_cast<int32_t>(e.target - nodeBase), e.id, -1});
    };

    if (useDirectTable(minId, maxId, count))
    {
        edgeIdToIndex.initDirect(minId, maxId);
        for (uint32_t i = 0; i < count; ++i)
        {
            if ((i & (trsp_engine::kPollStride * 16 - 1)) == 0)
                trsp_engine::pollInterrupt();
            int32_t &slot = edgeIdToIndex.directSlot(edges[i].id);
            if (slot != -1)
                continue;
            slot = static_cast<int32_t>(edgeVector.size());
            store(edges[i]);
        }
        return nodesDense;
    }

    /* Widely spread ids: find each id's first record by sorting. */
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
            store(edges[i]);
        }
    for (auto &entry : byId)
        entry.second = indexOfRecord[static_cast<size_t>(entry.second)];
    edgeIdToIndex.initSorted(std::move(byId));
    return nodesDense;
}

/* Replaces the input node ids of the stored edges by dense indices. */
void GraphDefinition::renumberNodes()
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

int32_t GraphDefinition::addVirtualNode()
{
    return realNodeCount + virtualNodeCount++;
}

/* Virtual edges are one-way and unknown to edgeIdToIndex, so no rule of
 * the input can name them; they show the id of the edge they lie on. */
void GraphDefinition::addVirtualEdge(int32_t startNode, int32_t endNode, double cost, int32_t shownId)
{
    edgeVector.push_back(GraphEdgeInfo{-1.0, cost, startNode, endNode, shownId, -1});
    if (isRenumbered)
        inputPosition.push_back(static_cast<int32_t>(edgeVector.size() - 1));
}

/* Writes the run entries of edges [from, to) at the places that
 * placesOf(edge) gives for its entry at its start node and at its end node
 * (a loop's two entries at its node). */
template <class Places>
void GraphDefinition::fillRuns(size_t from, size_t to, Places placesOf)
{
    for (size_t i = from; i < to; ++i)
    {
        const GraphEdgeInfo &e = edgeVector[i];
        const std::pair<size_t, size_t> places = placesOf(e, i);
        const int32_t forward = static_cast<int32_t>(2 * i + 1);
        const uint32_t flags = (e.startNode == e.endNode ? kLoopEdgeFlag : 0) | (e.ruleBlock >= 0 ? kRuledEdgeFlag : 0);
        const uint32_t toEnd = static_cast<uint32_t>(nodeFirstOut[static_cast<size_t>(e.endNode)]) | flags;
        const uint32_t toStart = static_cast<uint32_t>(nodeFirstOut[static_cast<size_t>(e.startNode)]) | flags;
        nodeSuccessors[places.first] = Successor{e.cost, forward, toEnd};
        nodeSuccessors[places.second] = e.startNode == e.endNode ? Successor{e.cost, forward, toEnd}
                                                                 : Successor{e.reverseCost, forward - 1, toStart};
    }
}

void GraphDefinition::finalizeAdjacency()
{
    if (adjacencyEdgeCount == edgeVector.size())
        return;
    const size_t nodeCount = static_cast<size_t>(realNodeCount) + virtualNodeCount;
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

    const Successor runEndMarker{-1.0, kRunEndState, 0};
    nodeSuccessors.reset(2 * edgeVector.size() + nodeCount);
    for (size_t n = 1; n <= nodeCount; ++n)
        nodeSuccessors[static_cast<size_t>(nodeFirstOut[n]) - 1] = runEndMarker;
    if (!runSlots.empty())
        fillRunsBySlots();
    else
    {
        trsp_engine::EngineVector<int32_t> cursor(nodeFirstOut.begin(), nodeFirstOut.end() - 1);
        fillRuns(0, edgeVector.size(), [&cursor](const GraphEdgeInfo &e, size_t) {
            const size_t atStart = static_cast<size_t>(cursor[static_cast<size_t>(e.startNode)]++);
            return std::pair<size_t, size_t>{atStart, static_cast<size_t>(cursor[static_cast<size_t>(e.endNode)]++)};
        });
        if (isRenumbered)
            sortRunsByInputPosition();
    }
    buildLoopLists();
    adjacencyEdgeCount = edgeVector.size();
}

/* Input edges go to the places in their nodes' runs that the renumbering
 * recorded.  Virtual edges come after every input edge, so they fill the
 * last places of the runs, in edge order. */
void GraphDefinition::fillRunsBySlots()
{
    fillRuns(0, realEdgeCount, [this](const GraphEdgeInfo &e, size_t i) {
        const uint32_t slots = runSlots[i];
        return std::pair<size_t, size_t>{
            static_cast<size_t>(nodeFirstOut[static_cast<size_t>(e.startNode)]) + (slots & kRunSlotMask),
            static_cast<size_t>(nodeFirstOut[static_cast<size_t>(e.endNode)]) + (slots >> kRunSlotBits)};
    });
    /* node, next place for a virtual entry there */
    trsp_engine::EngineVector<std::pair<int32_t, int32_t>> tails;
    auto tailOf = [&tails](int32_t node) {
        auto tail = std::find_if(tails.begin(), tails.end(), [node](const auto &t) { return t.first == node; });
        return tail != tails.end() ? tail : tails.insert(tails.end(), {node, 0});
    };
    for (size_t i = realEdgeCount; i < edgeVector.size(); ++i)
    {
        --tailOf(edgeVector[i].startNode)->second;
        --tailOf(edgeVector[i].endNode)->second;
    }
    for (auto &tail : tails)
        tail.second += runEnd(tail.first);
    fillRuns(realEdgeCount, edgeVector.size(), [&tailOf](const GraphEdgeInfo &e, size_t) {
        const size_t atStart = static_cast<size_t>(tailOf(e.startNode)->second++);
        return std::pair<size_t, size_t>{atStart, static_cast<size_t>(tailOf(e.endNode)->second++)};
    });
}

/* The runs were filled in edge index order.  Most are short; a long one
 * (a node with thousands of edges) is not left to the insertion sort. */
void GraphDefinition::sortRunsByInputPosition()
{
    constexpr ptrdiff_t kShortRun = 32;
    auto earlier = [this](const Successor &a, const Successor &b) {
        return inputPosition[static_cast<size_t>(a.state >> 1)] < inputPosition[static_cast<size_t>(b.state >> 1)];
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

void GraphDefinition::buildLoopLists()
{
    loopEdges.clear();
    loopFirst.clear();
    loopSuccessors.clear();
    const Successor runEndMarker{-1.0, kRunEndState, 0};
    for (size_t i = 0; i < edgeVector.size(); ++i)
    {
        const GraphEdgeInfo &loop = edgeVector[i];
        if (loop.startNode != loop.endNode)
            continue;
        loopEdges.push_back(static_cast<int32_t>(i));
        loopFirst.push_back(static_cast<int32_t>(loopSuccessors.size()));
        bool after = false;
        for (int32_t k = nodeFirstOut[static_cast<size_t>(loop.startNode)]; k < runEnd(loop.startNode); ++k)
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
        loopSuccessors.push_back(runEndMarker);
    }
}

const Successor *GraphDefinition::loopListBegin(int32_t edgeIndex) const
{
    size_t k = static_cast<size_t>(std::lower_bound(loopEdges.begin(), loopEdges.end(), edgeIndex) - loopEdges.begin());
    return loopSuccessors.data() + loopFirst[k];
}

/* The rule table is usually built before the adjacency, which then copies
 * the rule blocks; this brings an adjacency built earlier up to date. */
void GraphDefinition::refreshSuccessorRules()
{
    if (adjacencyEdgeCount != edgeVector.size())
        return;
    auto refresh = [this](Successor &s) {
        if (s.state == kRunEndState)
            return;
        const bool ruled = edgeVector[static_cast<size_t>(s.state >> 1)].ruleBlock >= 0;
        s.reached = (s.reached & ~kRuledEdgeFlag) | (ruled ? kRuledEdgeFlag : 0);
    };
    for (Successor &s : nodeSuccessors)
        refresh(s);
    for (Successor &s : loopSuccessors)
        refresh(s);
}

/* A virtual node's edges in list order, read from the virtual edges, which
 * come after all input edges. */
trsp_engine::EngineVector<int32_t> GraphDefinition::virtualNodeEdges(int32_t node) const
{
    trsp_engine::EngineVector<int32_t> list;
    for (size_t i = edgeVector.size(); i-- > 0;)
    {
        const GraphEdgeInfo &e = edgeVector[i];
        if (e.startNode < realNodeCount && e.endNode < realNodeCount)
            break;
        if (e.startNode == node || e.endNode == node)
            list.push_back(static_cast<int32_t>(i));
    }
    std::reverse(list.begin(), list.end());
    return list;
}

/* A node exists once an edge touches it; a virtual node also once the rule
 * table has looked it up. */
bool GraphDefinition::nodePresent(int32_t node) const
{
    if (node < 0)
        return false;
    if (node >= realNodeCount && virtualNodeLookedUp[node - realNodeCount])
        return true;
    return runEnd(node) > nodeFirstOut[static_cast<size_t>(node)];
}

int32_t GraphDefinition::nodeIdOf(int32_t node) const
{
    if (node >= realNodeCount)
        return -1;
    return nodeNumbering.idOf(isRenumbered ? nodeDense[static_cast<size_t>(node)] : node);
}

int32_t GraphDefinition::findNode(int32_t nodeId) const
{
    const int32_t dense = nodeNumbering.find(nodeId);
    return dense < 0 || !isRenumbered ? dense : nodeRank[static_cast<size_t>(dense)];
}

std::vector<int32_t> GraphDefinition::edgesAtNode(int32_t nodeId)
{
    finalizeAdjacency();
    std::vector<int32_t> list;
    int32_t node = findNode(nodeId);
    if (node < 0)
        return list;
    for (int32_t k = nodeFirstOut[node]; k < runEnd(node); ++k)
        list.push_back(nodeSuccessors[static_cast<size_t>(k)].state >> 1);
    return list;
}

std::vector<int32_t> GraphDefinition::connectedEdges(int32_t edgeIndex, bool atEndNode)
{
    finalizeAdjacency();
    std::vector<int32_t> list;
    const GraphEdgeInfo &x = edgeVector[static_cast<size_t>(edgeIndex)];
    if (!((atEndNode ? x.cost : x.reverseCost) >= 0))
        return list;
    if (x.startNode == x.endNode)
    {
        for (const Successor *p = loopListBegin(edgeIndex); p->state != kRunEndState; ++p)
            list.push_back(p->state >> 1);
        return list;
    }
    int32_t node = atEndNode ? x.endNode : x.startNode;
    for (int32_t k = nodeFirstOut[node]; k < runEnd(node); ++k)
        if ((nodeSuccessors[static_cast<size_t>(k)].state >> 1) != edgeIndex)
            list.push_back(nodeSuccessors[static_cast<size_t>(k)].state >> 1);
    return list;
}
