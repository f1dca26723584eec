/*
 * landmarks.cpp
 *
 * Choosing the landmarks and computing their costs: one Dijkstra search
 * from each landmark over the open traversals, and one over them
 * backwards, on lists of arcs by node made for the build (the graph's runs
 * name the run a traversal reaches, not its node).  Loops and parallel
 * edges count as they are; a direction is open when its cost is >= 0.
 *
 * Choice: farthest points.  The first landmark is the node farthest from
 * a node of the largest weakly connected part, each next one the node
 * farthest from the landmarks chosen so far (by the costs from them, which
 * the build computes anyway).  Landmarks then lie around the rim of the
 * network, where for most pairs one lies behind the target as seen from
 * the start, which is when its bound is tight; the choice is the same on
 * every build of the same graph.  Nodes no landmark reaches are never
 * chosen, so small separate parts take no landmark from the large one.
 */
#include "search/landmarks.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine_hooks.h"

namespace
{
struct Arc
{
    double cost;
    int32_t head;
};

/* The open traversals by the node they leave (or, backward, reach). */
struct ArcLists
{
    trsp_engine::EngineVector<int32_t> first; /* node -> its arcs, CSR */
    trsp_engine::EngineVector<Arc> arcs;

    void build(const Graph &graph, bool backward)
    {
        const size_t nodeCount = static_cast<size_t>(graph.nodeCount());
        first.assign(nodeCount + 2, 0);
        auto forEachArc = [&](auto visit) {
            for (int32_t e = 0; e < graph.edgeCount(); ++e)
            {
                const GraphEdgeInfo &edge = graph.edge(e);
                if (edge.cost >= 0)
                    backward ? visit(edge.endNode, edge.startNode, edge.cost)
                             : visit(edge.startNode, edge.endNode, edge.cost);
                if (edge.reverseCost >= 0)
                    backward ? visit(edge.startNode, edge.endNode, edge.reverseCost)
                             : visit(edge.endNode, edge.startNode, edge.reverseCost);
            }
        };
        forEachArc([&](int32_t from, int32_t, double) { ++first[static_cast<size_t>(from) + 2]; });
        for (size_t n = 2; n < first.size(); ++n)
            first[n] += first[n - 1];
        arcs.resize(static_cast<size_t>(first.back()));
        forEachArc([&](int32_t from, int32_t to, double cost) {
            arcs[static_cast<size_t>(first[static_cast<size_t>(from) + 1]++)] = Arc{cost, to};
        });
        first.pop_back();
    }
};

/* One thread's Dijkstra search over arc lists. */
struct CostSearch
{
    struct Entry
    {
        double cost;
        int32_t node;
        bool operator<(const Entry &other) const { return cost > other.cost; }
    };
    trsp_engine::EngineVector<double> cost;
    trsp_engine::EngineVector<Entry> heap;

    void run(const ArcLists &lists, int32_t source)
    {
        cost.assign(lists.first.size() - 1, kNoRoute);
        heap.clear();
        cost[static_cast<size_t>(source)] = 0.0;
        heap.push_back(Entry{0.0, source});
        unsigned untilPoll = trsp_engine::kPollStride;
        while (!heap.empty())
        {
            std::pop_heap(heap.begin(), heap.end());
            const Entry top = heap.back();
            heap.pop_back();
            if (top.cost > cost[static_cast<size_t>(top.node)])
                continue;
            if (--untilPoll == 0)
            {
                untilPoll = trsp_engine::kPollStride;
                trsp_engine::pollInterrupt();
            }
            const size_t end = static_cast<size_t>(lists.first[static_cast<size_t>(top.node) + 1]);
            for (size_t a = static_cast<size_t>(lists.first[static_cast<size_t>(top.node)]); a < end; ++a)
            {
                const Arc &arc = lists.arcs[a];
                const double reached = arc.cost + top.cost;
                if (reached < cost[static_cast<size_t>(arc.head)])
                {
                    cost[static_cast<size_t>(arc.head)] = reached;
                    heap.push_back(Entry{reached, arc.head});
                    std::push_heap(heap.begin(), heap.end());
                }
            }
        }
    }

    /* Column l of a node-major array of `count` columns. */
    void store(trsp_engine::EngineVector<float> &costs, size_t count, size_t l) const
    {
        for (size_t n = 0; n < cost.size(); ++n)
            costs[n * count + l] = floatAtOrBelow(cost[n]);
    }
};

/* The lowest node of the largest weakly connected part (by nodes). */
int32_t nodeOfLargestPart(const Graph &graph)
{
    const size_t nodeCount = static_cast<size_t>(graph.nodeCount());
    trsp_engine::EngineVector<int32_t> parent(nodeCount);
    for (size_t n = 0; n < nodeCount; ++n)
        parent[n] = static_cast<int32_t>(n);
    auto root = [&](int32_t n) {
        while (parent[static_cast<size_t>(n)] != n)
            n = parent[static_cast<size_t>(n)] = parent[static_cast<size_t>(parent[static_cast<size_t>(n)])];
        return n;
    };
    for (int32_t e = 0; e < graph.edgeCount(); ++e)
    {
        const GraphEdgeInfo &edge = graph.edge(e);
        if (!(edge.cost >= 0) && !(edge.reverseCost >= 0))
            continue;
        const int32_t a = root(edge.startNode), b = root(edge.endNode);
        if (a != b)
            parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
    trsp_engine::EngineVector<int32_t> size(nodeCount, 0);
    int32_t best = 0;
    for (size_t n = 0; n < nodeCount; ++n)
    {
        const int32_t r = root(static_cast<int32_t>(n));
        if (++size[static_cast<size_t>(r)] > size[static_cast<size_t>(best)] ||
            (size[static_cast<size_t>(r)] == size[static_cast<size_t>(best)] && r < best))
            best = r;
    }
    return best;
}

/* The node with the greatest finite cost that is not a landmark yet; -1
 * when there is none. */
int32_t farthestNode(const trsp_engine::EngineVector<double> &cost, const trsp_engine::EngineVector<uint8_t> &chosen)
{
    int32_t farthest = -1;
    for (size_t n = 0; n < cost.size(); ++n)
        if (!chosen[n] && cost[n] < kNoRoute && (farthest < 0 || cost[n] > cost[static_cast<size_t>(farthest)]))
            farthest = static_cast<int32_t>(n);
    return farthest;
}

/* Keeps the first `kept` columns of a node-major array of `count`. */
void keepColumns(trsp_engine::EngineVector<float> &costs, size_t count, size_t kept)
{
    const size_t nodeCount = costs.size() / count;
    for (size_t n = 0; n < nodeCount; ++n)
        for (size_t l = 0; l < kept; ++l)
            costs[n * kept + l] = costs[n * count + l];
    costs.resize(nodeCount * kept);
}
}  // namespace

void LandmarkSet::build(const Graph &graph, int32_t wanted, unsigned threads, TaskRunner runner)
{
    nodeCount = graph.nodeCount();
    count = 0;
    nodes.clear();
    fromLandmark.clear();
    toLandmark.clear();
    if (wanted <= 0 || nodeCount == 0)
        return;
    const size_t columns = static_cast<size_t>(wanted);
    const size_t cells = static_cast<size_t>(nodeCount) * columns;

    ArcLists forward;
    forward.build(graph, false);
    fromLandmark.resize(cells);
    CostSearch first;
    trsp_engine::EngineVector<uint8_t> chosen(static_cast<size_t>(nodeCount), 0);
    trsp_engine::EngineVector<double> nearest(static_cast<size_t>(nodeCount), kNoRoute);
    first.run(forward, nodeOfLargestPart(graph));
    int32_t next = farthestNode(first.cost, chosen);
    while (next >= 0 && nodes.size() < columns)
    {
        chosen[static_cast<size_t>(next)] = 1;
        nodes.push_back(next);
        first.run(forward, next);
        first.store(fromLandmark, columns, nodes.size() - 1);
        for (size_t n = 0; n < nearest.size(); ++n)
            nearest[n] = std::min(nearest[n], first.cost[n]);
        next = farthestNode(nearest, chosen);
    }
    first = CostSearch();
    forward = ArcLists();

    ArcLists backward;
    backward.build(graph, true);
    toLandmark.resize(cells);
    const size_t chosenCount = nodes.size();
    threads = std::max(1u, std::min(threads, static_cast<unsigned>(chosenCount)));
    std::vector<std::unique_ptr<CostSearch>> searches(threads);
    auto searchBack = [&](unsigned worker, size_t l) {
        if (!searches[worker])
            searches[worker] = std::make_unique<CostSearch>();
        searches[worker]->run(backward, nodes[l]);
        searches[worker]->store(toLandmark, columns, l);
    };
    if (runner != nullptr && threads > 1)
        runner(chosenCount, threads, searchBack);
    else
        for (size_t l = 0; l < chosenCount; ++l)
            searchBack(0, l);

    if (chosenCount < columns)
    {
        keepColumns(fromLandmark, columns, chosenCount);
        keepColumns(toLandmark, columns, chosenCount);
    }
    count = static_cast<int32_t>(chosenCount);
}
