/*
 * reach_search.cpp
 *
 * The reach search and the reading of its records.  Every traversal's
 * answer is its cheapest state (with exact via chains a traversal has a
 * plain state and maybe chain states); among states of equal cost, the
 * one of the earlier start.
 */
#include "search/reach_search.h"

#include <algorithm>

namespace
{
// The cheapest cost found for a traversal or vertex, with the start it came from. An origin of
// INT32_MAX beside kUnreachedCost stands for no answer yet, so a first real answer replaces it.
struct ReachedTraversal
{
    double cost;
    int32_t origin;
};

/* The better of two answers for one traversal or vertex. */
bool better(double cost, int32_t origin, const ReachedTraversal &than)
{
    // Equal costs go to the lower origin: 5.0 from start 1 beats 5.0 from start 2. Exact equality
    // is meant, with no tolerance.
    return cost < than.cost || (cost == than.cost && origin < than.origin);
}
}  // namespace

// Runs the search, folds all states into one answer per traversal, then derives the rows and from
// those the vertices. search.tracksOrigins has to be set before the call, because prepareSearch
// sizes the origins by it.
template <bool kPoints>
void reachWithin(const NetworkView<kPoints> &view, SearchState &search, StartNodes starts,
                 const int32_t *startVertices, int32_t startIndex, double budget, ReachOutput &out)
{
    view.prepareSearch(search);
    // Tested as states are popped. The state that stops the search, and those still queued, keep
    // their recorded costs, so records above the budget exist and are filtered below.
    auto spent = [&](int32_t state, uint32_t) { return search.stateCost(state) > budget; };
    view.runAnySearch(search, starts, spent);

    auto originOf = [&](int32_t state) { return search.tracksOrigins ? search.originOf(state) : startIndex; };
    const size_t stateCount = search.stateRecords.size();
    trsp_engine::EngineVector<ReachedTraversal> best(stateCount, ReachedTraversal{kUnreachedCost, INT32_MAX});
    for (size_t s = 0; s < stateCount; ++s)
        if (search.stateRecords[s].cost < kUnreachedCost)
            best[s] = ReachedTraversal{search.stateRecords[s].cost, originOf(static_cast<int32_t>(s))};
    const int32_t firstChainState = static_cast<int32_t>(stateCount);
    // Chain states are numbered after the plain ones, and each competes for the traversal it
    // stands for.
    for (size_t k = 0; k < search.chainStates.size(); ++k)
    {
        const int32_t state = firstChainState + static_cast<int32_t>(k);
        const double cost = search.chainStates.cost(state);
        ReachedTraversal &answer = best[static_cast<size_t>(search.chainStates.traversal(state))];
        if (better(cost, originOf(state), answer))
            answer = ReachedTraversal{cost, originOf(state)};
    }

    const Graph &graph = view.graph;
    trsp_engine::EngineVector<int32_t> listed;
    for (size_t t = 0; t < stateCount; ++t)
    {
        if (!(best[t].cost < kUnreachedCost))
            continue;
        // The beginning of a traversal is its end cost less the edge's own cost, so a restriction
        // cost paid on entry counts as spent before the edge begins.
        const GraphEdgeInfo &e = view.edge(static_cast<int32_t>(t >> 1));
        const double step = (t & 1) ? e.cost : e.reverseCost;
        const double start = best[t].cost - step;
        // The second test keeps a zero-cost edge that begins exactly at the budget: with budget
        // 10, both its start and its end are 10.
        if (start < budget || best[t].cost <= budget)
            listed.push_back(static_cast<int32_t>(t));
    }
    const TieOrder tie = graph.tieOrder();
    std::sort(listed.begin(), listed.end(), [&](int32_t a, int32_t b) {
        const ReachedTraversal &x = best[static_cast<size_t>(a)], &y = best[static_cast<size_t>(b)];
        if (x.origin != y.origin)
            return x.origin < y.origin;
        if (x.cost != y.cost)
            return x.cost < y.cost;
        return tie.earlier(a, b);
    });

    /* Vertices: the starts at 0, then every traversal finished within the
     * budget at its end. */
    trsp_engine::EngineVector<ReachedTraversal> vertexBest(static_cast<size_t>(graph.nodeCount()),
                                                           ReachedTraversal{kUnreachedCost, INT32_MAX});
    // A vertex given as two starts goes to the earlier one, as both offer cost 0.
    for (size_t k = 0; k < starts.count; ++k)
        if (startVertices[k] >= 0)
        {
            ReachedTraversal &v = vertexBest[static_cast<size_t>(starts.nodes[k])];
            const int32_t origin = search.tracksOrigins ? static_cast<int32_t>(k) : startIndex;
            if (better(0.0, origin, v))
                v = ReachedTraversal{0.0, origin};
        }

    for (int32_t t : listed)
    {
        const ReachedTraversal &answer = best[static_cast<size_t>(t)];
        const int32_t edgeIndex = t >> 1;
        const GraphEdgeInfo &e = view.edge(edgeIndex);
        const bool alongEdge = (t & 1) != 0;
        const double step = alongEdge ? e.cost : e.reverseCost;
        const double start = answer.cost - step;
        const int32_t from = alongEdge ? e.startNode : e.endNode;
        const int32_t to = alongEdge ? e.endNode : e.startNode;
        double fraction = 1.0;
        // Only a traversal that begins below the budget and ends above it gets here, so step is
        // positive. With budget 10, step 4 and end cost 12, start is 8 and the fraction (10 - 8) /
        // 4 = 0.5.
        if (!(answer.cost <= budget))
            fraction = std::min(1.0, std::max(0.0, (budget - start) / step));
        // A piece is always travelled along itself, even one that leads back to its edge's source,
        // so the overlay has to supply the direction on the real edge.
        bool forward = alongEdge;
        if constexpr (kPoints)
            if (view.isPiece(edgeIndex))
                forward = view.overlay->pieceForward(edgeIndex);
        out.rows.push_back(trsp_reach_row{answer.origin, e.edgeId, forward, view.nodeIdOf(from), start,
                                          answer.cost, fraction});
        // Virtual nodes are numbered from graph.nodeCount() on; they have no slot in vertexBest
        // and get no vertex row.
        if (answer.cost <= budget && to < graph.nodeCount())
        {
            ReachedTraversal &v = vertexBest[static_cast<size_t>(to)];
            if (better(answer.cost, answer.origin, v))
                v = answer;
        }
    }

    // `out` may already hold vertices of earlier calls; only the ones appended here are sorted.
    const size_t firstVertex = out.vertices.size();
    for (int32_t n = 0; n < graph.nodeCount(); ++n)
        if (vertexBest[static_cast<size_t>(n)].cost < kUnreachedCost)
            out.vertices.push_back(trsp_reach_vertex{vertexBest[static_cast<size_t>(n)].origin,
                                                     graph.nodeIdOf(n),
                                                     vertexBest[static_cast<size_t>(n)].cost});
    std::sort(out.vertices.begin() + static_cast<ptrdiff_t>(firstVertex), out.vertices.end(),
              [](const trsp_reach_vertex &a, const trsp_reach_vertex &b) {
                  if (a.start != b.start)
                      return a.start < b.start;
                  if (a.cost != b.cost)
                      return a.cost < b.cost;
                  return a.vertex_id < b.vertex_id;
              });
}

template void reachWithin(const NetworkView<false> &, SearchState &, StartNodes, const int32_t *, int32_t,
                          double, ReachOutput &);
template void reachWithin(const NetworkView<true> &, SearchState &, StartNodes, const int32_t *, int32_t,
                          double, ReachOutput &);
