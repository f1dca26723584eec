/*
 * route_search.cpp
 *
 * The searches from one start to many targets, and what a route between
 * points makes of the rows: the pieces shown as the edges they lie on, and
 * the direct answer along the one edge that holds both points.
 */
#include "search/route_search.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

// Readies the dense records for a search from any number of starts. It reads search.tracksOrigins
// but does not set it, so the caller decides that first.
template <bool kPoints>
void NetworkView<kPoints>::prepareSearch(SearchState &search) const
{
    // Two states per edge: edge 3 has state 7 along it and state 6 against it. Pieces count as
    // edges here.
    const size_t stateCount = 2 * static_cast<size_t>(edgeCount());
    if (search.stateRecords.size() != stateCount)
        search.stateRecords.reset(stateCount);
    search.sparseRecords = false;
    search.plainStateCount = stateCount;
    // Only the cost is blanked. Other fields may still hold values of the previous search and mean
    // nothing until the cost falls below kUnreachedCost.
    for (StateRecord &record : search.stateRecords)
        record.cost = kUnreachedCost;
    // Chain states take their numbers from stateCount on, so a number alone tells the two kinds
    // apart.
    if (rules.searchesChains())
        search.chainStates.reset(static_cast<int32_t>(stateCount));
    if (search.tracksOrigins)
    {
        search.origins.assign(stateCount, INT32_MAX);
        search.chainOrigins.clear();
    }
    // A negative restriction cost can make a new state cheaper than the one just popped, which a
    // monotone queue cannot take; such rules get the general queue.
    if (rules.hasNegativeCost())
    {
        search.queue.clear(graph.tieOrder());
        // A starting capacity: 400 states reserve 400 + 50 = 450 entries, 80000 reserve 1024 +
        // 10000 = 11024.
        search.queue.reserve(std::min<size_t>(stateCount, 1024) + stateCount / 8);
    }
    else
        search.monotoneQueue.clear(graph.tieOrder());
}

template void NetworkView<false>::prepareSearch(SearchState &) const;
template void NetworkView<true>::prepareSearch(SearchState &) const;

/* Nothing here is filled per edge (LazyArray blanks the blocks a search
 * writes into): the guided search costs what it touches. */
template <bool kPoints>
void NetworkView<kPoints>::prepareGuidedSearch(SearchState &search) const
{
    const size_t stateCount = 2 * static_cast<size_t>(edgeCount());
    // Marks reachedRecords as the store in use; stateRecords is left as it was and must not be
    // read after a guided search.
    search.sparseRecords = true;
    search.plainStateCount = stateCount;
    search.reachedRecords.reset(stateCount);
    search.nodeBounds.reset(runLimit());
    if (rules.searchesChains())
        search.chainStates.reset(static_cast<int32_t>(stateCount));
    // A guided search has one start, so origins left on by an earlier search are switched off.
    // Only the monotone queue is cleared here, so the search that follows may not use the general
    // one.
    search.tracksOrigins = false;
    search.monotoneQueue.clear(graph.tieOrder());
}

// Instantiated without points only, the view routeFromVertex guides.
template void NetworkView<false>::prepareGuidedSearch(SearchState &) const;

namespace
{
/* (run start, target index) of the targets to search for. */
using TargetRuns = std::vector<std::pair<uint32_t, int32_t>>;

/* Runs the search (run(goal) prepares and runs it) until every target's
 * run has been reached; reach(target, state, walked) is called for each
 * target at the pop that reaches its run, with the rows to `state` and the
 * closing row in search.pathElements (walked false: the predecessors form
 * a cycle). */
template <bool kPoints, class Reach, class Run>
void searchTargets(const NetworkView<kPoints> &view, SearchState &search, TargetRuns &targetRuns, Reach reach,
                   Run run)
{
    // Nothing to find means the search is neither prepared nor run; the code below also relies on
    // front() existing.
    if (targetRuns.empty())
        return;
    std::sort(targetRuns.begin(), targetRuns.end());
    // Counts targets, not runs, since several targets may share a node. With (40,1), (40,3) and
    // (72,0), reaching run 40 reports targets 1 and 3 and leaves 1 pending; reaching run 72 ends
    // the search.
    size_t pending = targetRuns.size();
    auto reachAt = [&](int32_t state, uint32_t runStart) {
        search.pathElements.clear();
        const bool walked = view.construct_path(search, state);
        if (walked)
        {
            /* The closing row at the end vertex. */
            const int32_t traversal = search.traversalOf(state);
            const GraphEdgeInfo &last = view.edge(traversal >> 1);
            const int32_t endNode = (traversal & 1) ? last.endNode : last.startNode;
            search.pathElements.push_back(path_element{view.nodeIdOf(endNode), -1, 0.0});
        }
        // The comparison looks at run starts alone, so INT32_MIN is mere filler and the range
        // holds every target of this run.
        auto range = std::equal_range(targetRuns.begin(), targetRuns.end(),
                                      std::make_pair(runStart, INT32_MIN),
                                      [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it, --pending)
            reach(it->second, state, walked);
        return pending == 0;
    };

    if (targetRuns.front().first == targetRuns.back().first)
    {
        /* One run: a comparison is the whole stopping rule. */
        const uint32_t endRun = targetRuns.front().first;
        // All targets share this run, so the first state to reach it brings pending to 0 and stops
        // the search.
        auto stopAtEnd = [&](int32_t state, uint32_t runStart) {
            return runStart == endRun && reachAt(state, runStart);
        };
        run(stopAtEnd);
    }
    else
    {
        /* A bit per run start, set for the runs of pending targets; the
         * pop loop tests it before anything else. */
        trsp_engine::EngineVector<uint64_t> targetRunBits(view.runLimit() / 64 + 1, 0);
        // Run start 130 is bit 2 of word 2.
        for (const auto &target : targetRuns)
            targetRunBits[target.first >> 6] |= uint64_t{1} << (target.first & 63);
        auto allReached = [&](int32_t state, uint32_t runStart) {
            if (!((targetRunBits[runStart >> 6] >> (runStart & 63)) & 1))
                return false;
            // Cleared at the first arrival. A later state reaching the same run would otherwise
            // report its targets again and lower pending twice, ending the search too early.
            targetRunBits[runStart >> 6] &= ~(uint64_t{1} << (runStart & 63));
            return reachAt(state, runStart);
        };
        run(allReached);
    }
}

/* The plain search from startNode. */
template <bool kPoints>
auto plainSearch(const NetworkView<kPoints> &view, SearchState &search, int32_t startNode)
{
    // Preparation is put off into the returned function, so it happens only if searchTargets has
    // something to search for. View and search are held by reference and must outlive it.
    return [&view, &search, startNode](auto &goal) {
        view.prepareSearch(search);
        return view.runAnySearch(search, startNode, goal);
    };
}

double rowTotal(const trsp_engine::EngineVector<path_element> &rows)
{
    double total = 0.0;
    for (const path_element &row : rows)
        total += row.cost;
    return total;
}

/* The direct route along the one edge that holds both points; it wins when
 * it costs no more than `total`. */
bool get_single_cost(const GraphEdgeInfo &s, int32_t edgeId, double startPart, double endPart, double total,
                     RouteOutcome &outcome)
{
    // With costs 10 and 8, going from 0.2 to 0.7 costs 10 * 0.5 = 5 and from 0.7 to 0.2 costs 8 *
    // 0.5 = 4. Equal positions count as forward. A closed direction returns false and leaves the
    // outcome untouched.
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
    outcome.status = TRSP_OK;
    // A single row with no vertex and no closing row, as both ends lie on the edge.
    outcome.rows.assign(1, path_element{-1, edgeId, direct});
    outcome.total = 0.0 + direct; /* as a sum of rows: -0 becomes 0 */
    return true;
}
}  // namespace

void routeFromVertex(const NetworkView<false> &view, SearchState &search, int32_t startVertex,
                     const std::vector<int32_t> &targets, bool keepRows, std::vector<RouteOutcome> &outcomes,
                     LandmarkView landmarks)
{
    outcomes.assign(targets.size(), RouteOutcome());
    const Graph &graph = view.graph;
    const int32_t startNode = graph.findNode(startVertex);
    if (!graph.hasNode(startNode))
    {
        for (RouteOutcome &outcome : outcomes)
            outcome.status = TRSP_SOURCE_NOT_FOUND;
        return;
    }
    TargetRuns targetRuns;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const int32_t node = graph.findNode(targets[i]);
        if (!graph.hasNode(node))
            outcomes[i].status = TRSP_DESTINATION_NOT_FOUND;
        else
            targetRuns.emplace_back(view.runOf(node), static_cast<int32_t>(i));
    }
    // Called for reached targets only; the others keep the status that RouteOutcome() gives them.
    // Rows are copied, because the next target reached overwrites search.pathElements.
    auto fill = [&](int32_t target, int32_t, bool walked) {
        RouteOutcome &outcome = outcomes[static_cast<size_t>(target)];
        if (!walked)
        {
            outcome.status = TRSP_NEGATIVE_CYCLE;
            return;
        }
        outcome.status = TRSP_OK;
        outcome.total = rowTotal(search.pathElements);
        if (keepRows)
            outcome.rows = search.pathElements;
    };
    // Guidance aims at one node, so it needs exactly one target left after the lookups. Two
    // unknown ids beside one known still qualify, while the same vertex asked for twice does not.
    if (landmarks.empty() || targetRuns.size() != 1 || !landmarksApply(view.rules))
    {
        searchTargets(view, search, targetRuns, fill, plainSearch(view, search, startNode));
        return;
    }
    const int32_t targetNode = graph.findNode(targets[static_cast<size_t>(targetRuns.front().second)]);
    // Prepared before `states` is built on the same search object; `states` lives only as long as
    // this run.
    searchTargets(view, search, targetRuns, fill, [&](auto &goal) {
        view.prepareGuidedSearch(search);
        GuidedStates states(search, graph, landmarks, targetNode);
        return view.runWith(search, states, StartNodes{&startNode, 1}, goal);
    });
}

// The overlay must have been built from this same start and these targets in the same order, since
// index j is used for both.
void routeFromPoint(const NetworkView<true> &view, SearchState &search, EdgePoint start,
                    const std::vector<EdgePoint> &targets, bool keepRows, std::vector<RouteOutcome> &outcomes)
{
    const PointOverlay &overlay = *view.overlay;
    outcomes.assign(targets.size(), RouteOutcome());
    TargetRuns targetRuns;
    for (size_t j = 0; j < targets.size(); ++j)
    {
        outcomes[j].status = overlay.targetStatus(j);
        if (outcomes[j].status == TRSP_OK)
        {
            // Provisional: it marks a target as searched for. Reaching it replaces the status, and
            // the last loop looks for those that still have it.
            outcomes[j].status = TRSP_PATH_NOT_FOUND;
            targetRuns.emplace_back(view.runOf(overlay.targetNode(j)), static_cast<int32_t>(j));
        }
    }
    const int32_t startEdge = view.graph.edgeIndexOf(start.edgeId);
    auto sameEdge = [&](size_t j) { return targets[j].edgeId == start.edgeId; };
    // Called only for targets whose status was TRSP_OK, which implies a known start edge, so
    // startEdge is a valid index by then.
    auto direct = [&](size_t j, double total) {
        return get_single_cost(view.graph.edge(startEdge), start.edgeId, start.position, targets[j].position,
                               total, outcomes[j]);
    };
    searchTargets(view, search, targetRuns,
                  [&](int32_t target, int32_t state, bool walked) {
                      const size_t j = static_cast<size_t>(target);
                      RouteOutcome &outcome = outcomes[j];
                      if (!walked)
                      {
                          outcome.status = TRSP_NEGATIVE_CYCLE;
                          return;
                      }
                      // The direct way along the shared edge is not part of the graph search, so
                      // it is compared here, and it wins a tie.
                      if (sameEdge(j) && direct(j, search.stateCost(state)))
                          return;
                      outcome.status = TRSP_OK;
                      outcome.rows = search.pathElements;
                      // Only start pieces leave a virtual start, so the first row is one; it is
                      // shown as the edge it lies on, with no vertex.
                      if (overlay.startIsVirtual())
                      {
                          outcome.rows.front().vertex_id = -1;
                          outcome.rows.front().edge_id = start.edgeId;
                      }
                      // The closing row would name a virtual node, so it goes, and the target
                      // piece before it becomes the last row. It cost 0.0, so the total is
                      // unaffected. A target at 0 or 1 keeps its closing row.
                      if (overlay.targetIsVirtual(j))
                      {
                          outcome.rows.pop_back();
                          outcome.rows.back().edge_id = targets[j].edgeId;
                      }
                      outcome.total = rowTotal(outcome.rows);
                  },
                  plainSearch(view, search, overlay.startNode()));
    for (size_t j = 0; j < targets.size(); ++j)
    {
        RouteOutcome &outcome = outcomes[j];
        // On a one-way edge the search may find no way from 0.2 to 0.7, though driving straight on
        // is possible. An infinite total lets any open direct way win.
        if (outcome.status == TRSP_PATH_NOT_FOUND && sameEdge(j))
            direct(j, std::numeric_limits<double>::infinity());
        // Rows are needed up to here even when unwanted, as the total is summed from them. The
        // swap releases their memory, which clear() need not do.
        if (!keepRows)
            trsp_engine::EngineVector<path_element>().swap(outcome.rows);
    }
}

void handOverRows(const RouteOutcome &outcome, path_element **path, int32_t *pathCount)
{
    const size_t n = outcome.rows.size();
    // One row more than is copied, so an empty route still asks for a block of nonzero size. The
    // count handed over leaves out the spare row, which is not filled in.
    auto *result = static_cast<path_element *>(trsp_engine::allocateResult((n + 1) * sizeof(path_element)));
    std::memcpy(result, outcome.rows.data(), n * sizeof(path_element));
    *path = result;
    *pathCount = static_cast<int32_t>(n);
}
