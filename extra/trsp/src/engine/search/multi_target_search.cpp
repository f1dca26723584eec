/*
 * multi_target_search.cpp
 *
 * The multi-target search over a shared graph, and the preparation of a
 * graph for it.
 */
#include "search/multi_target_search.h"

#include <algorithm>

#include "engine_hooks.h"
#include "search/search_loop.h"

// Does the writes to the graph up front, since MultiTargetSearch holds it by const reference and
// can build nothing itself; call it before the first run().
void GraphDefinition::prepareSharedGraph(const edge *edges, uint32_t edgeCount, const RuleList &ruleList)
{
    ensureConstructed(edges, edgeCount);
    /* Without virtual nodes the rule table does not depend on the request's
     * nodes. */
    buildRuleTable(ruleList, -1, -1);
    finalizeAdjacency();
}

// Answers are stored by position in `targets`, so a vertex listed twice gets two outcomes. The
// object can be reused, as targetRunBits is all zero again after each run.
void MultiTargetSearch::run(int32_t startVertex, const std::vector<int32_t> &targets, bool keepRows,
                            std::vector<TargetOutcome> &outcomes)
{
    // A fresh outcome reads kNoPath, so targets the search never reaches need no further write.
    outcomes.assign(targets.size(), TargetOutcome());
    const int32_t startNode = graph.findNode(startVertex);
    if (!graph.nodePresent(startNode))
    {
        for (TargetOutcome &outcome : outcomes)
            outcome = TargetOutcome{TargetOutcome::kFailed, trsp_engine::kSourceNotFound, 0.0, {}};
        return;
    }

    targetRuns.clear();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const int32_t node = graph.findNode(targets[i]);
        if (!graph.nodePresent(node))
        {
            outcomes[i] = TargetOutcome{TargetOutcome::kFailed, trsp_engine::kDestinationNotFound, 0.0, {}};
            continue;
        }
        targetRuns.emplace_back(static_cast<uint32_t>(graph.nodeFirstOut[static_cast<size_t>(node)]),
                                static_cast<int32_t>(i));
    }
    pending = targetRuns.size();
    if (pending == 0)
        return;
    // Brings targets with the same run start together, which the equal_range in reachTargetsAt
    // relies on.
    std::sort(targetRuns.begin(), targetRuns.end());
    const size_t words = graph.nodeSuccessors.size() / 64 + 1;
    // Bits left from an earlier run are already cleared, so only a change of size needs a fill.
    if (targetRunBits.size() != words)
        targetRunBits.assign(words, 0);
    // Run start 130, for example, sets bit 2 of word 2.
    for (const auto &target : targetRuns)
        targetRunBits[target.first >> 6] |= uint64_t{1} << (target.first & 63);

    graph.prepareSearch(search);
    // Tested on popped traversals only, so the start vertex as a target is answered when a
    // traversal arrives back at it, not by an empty path.
    auto allReached = [&](int32_t state, uint32_t runStart) {
        if (!((targetRunBits[runStart >> 6] >> (runStart & 63)) & 1))
            return false;
        return reachTargetsAt(state, runStart, keepRows, outcomes);
    };
    graph.runAnySearch(search, startNode, allReached);

    /* Targets never reached keep kNoPath; their bits go. */
    for (const auto &target : targetRuns)
        targetRunBits[target.first >> 6] &= ~(uint64_t{1} << (target.first & 63));
}

bool MultiTargetSearch::reachTargetsAt(int32_t state, uint32_t runStart, bool keepRows,
                                       std::vector<TargetOutcome> &outcomes)
{
    // With the bit gone, later arrivals at this node cannot overwrite the outcome of the first.
    targetRunBits[runStart >> 6] &= ~(uint64_t{1} << (runStart & 63));
    auto range = std::equal_range(targetRuns.begin(), targetRuns.end(), std::make_pair(runStart, INT32_MIN),
                                  [](const auto &a, const auto &b) { return a.first < b.first; });
    // construct_path appends, so rows of the previous target must go first.
    search.pathElements.clear();
    const bool walked = graph.construct_path(search, state);
    if (walked)
    {
        /* The closing row at the end vertex, as the single request gives. */
        const int32_t traversal = search.traversalOf(state);
        // Traversal 7 is edge 3 forward and ends at its endNode; traversal 6 is edge 3 backward
        // and ends at its startNode.
        const GraphEdgeInfo &last = graph.edgeVector[static_cast<size_t>(traversal >> 1)];
        const int32_t endNode = (traversal & 1) ? last.endNode : last.startNode;
        search.pathElements.push_back(path_element{graph.nodeIdOf(endNode), -1, 0.0});
    }
    double total = 0.0;
    for (const path_element &row : search.pathElements)
        total += row.cost;
    // Counting down in the loop header makes failed targets count as answered too, despite the
    // `continue`.
    for (auto it = range.first; it != range.second; ++it, --pending)
    {
        TargetOutcome &outcome = outcomes[static_cast<size_t>(it->second)];
        if (!walked)
        {
            outcome = TargetOutcome{TargetOutcome::kFailed, trsp_engine::kPredecessorCycle, 0.0, {}};
            continue;
        }
        outcome.code = TargetOutcome::kFound;
        outcome.total = total;
        if (keepRows)
            outcome.rows = search.pathElements;
    }
    return pending == 0;
}
