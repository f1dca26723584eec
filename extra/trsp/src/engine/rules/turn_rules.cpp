/*
 * turn_rules.cpp
 *
 * The rule table and the pricing of one step.  A rule keyed by edge T with
 * precedence list [A, B, ...] adds its cost to the step that enters T
 * directly after A, where A was entered directly after B, and so on.
 * Rules are stored grouped by target edge in the order they were added, so
 * the costs of the matching rules are summed in that order.
 */
#include <algorithm>

#include "graph/GraphDefinition.h"

int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edgeCount,
                                     int32_t startVertex, int32_t endVertex,
                                     path_element **path, int32_t *pathCount,
                                     const char **errMsg, const RuleList &ruleList)
{
    ensureConstructed(edges, edgeCount);
    int32_t startNode = findNode(startVertex);
    int32_t endNode = findNode(endVertex);
    buildRuleTable(ruleList, startNode, endNode);
    return search(startNode, endNode, path, pathCount, errMsg);
}

void GraphDefinition::buildRuleTable(const RuleList &ruleList, int32_t startNode, int32_t endNode)
{
    for (GraphEdgeInfo &e : edgeVector)
        e.ruleBlock = -1;
    rules.clear();
    ruleBlockFirst.clear();
    longRuleHead.clear();
    hasLongRules = false;
    hasNegativeRuleCost = false;
    viaChains.clear();

    /* (target edge index, rule) in the order the rules are added. */
    trsp_engine::EngineVector<std::pair<int32_t, Rule>> added;
    added.reserve(ruleList.size());

    auto lookUpVirtual = [this](int32_t node) {
        if (node >= realNodeCount)
            virtualNodeLookedUp[node - realNodeCount] = true;
    };
    /* Only virtual nodes' lists are read here (the adaptations run only
     * for them), so the adjacency need not exist yet. */
    const trsp_engine::EngineVector<int32_t> virtualStarts =
        isStartVirtual ? virtualNodeEdges(startNode) : trsp_engine::EngineVector<int32_t>();

    for (const RuleListEntry &entry : ruleList)
    {
        int32_t target = edgeIndexOf(entry.ids[0]);
        Rule rule{entry.cost, entry.idCount - 1, {}};
        for (int32_t j = 1; j < entry.idCount; ++j)
        {
            int32_t index = edgeIndexOf(entry.ids[j]);
            rule.precedenceList[j - 1] = index < 0 ? kNoSuchEdge : index;
        }
        if (target >= 0)
            added.emplace_back(target, rule);

        /* Entering T right after the start edge is also entering it right
         * after a virtual start edge. */
        if (isStartVirtual && entry.idCount == 2 && entry.ids[1] == startEdgeId)
        {
            lookUpVirtual(startNode);
            if (target >= 0)
                for (int32_t k : virtualStarts)
                    added.emplace_back(target, Rule{entry.cost, 1, {k}});
        }
    }

    /* Every rule on entering the end edge also prices entering a virtual
     * end edge from the same predecessors. */
    int32_t endEdgeIndex = isEndVirtual ? edgeIndexOf(endEdgeId) : -1;
    if (endEdgeIndex >= 0 &&
        std::any_of(added.begin(), added.end(), [&](const auto &a) { return a.first == endEdgeIndex; }))
    {
        lookUpVirtual(endNode);
        trsp_engine::EngineVector<Rule> endRules;
        for (const auto &a : added)
            if (a.first == endEdgeIndex)
                endRules.push_back(a.second);
        /* No input rule can name a virtual edge, so none has rules yet. */
        for (int32_t k : virtualNodeEdges(endNode))
        {
            for (const Rule &rule : endRules)
                added.emplace_back(k, rule);
        }
    }

    /* With exact via chains the rules of two or more via edges move into
     * the automaton (their costs still choose the queue), and the edges
     * that begin a chain need a block even without rules of their own. */
    std::vector<int32_t> chainEdges;
    if (exactViaChains)
    {
        for (const auto &a : added)
            hasNegativeRuleCost |= a.second.cost < 0;
        splitViaChains(added, chainEdges);
    }

    /* Group by target, keeping the order within each target: sort keys of
     * (target, position in `added`), the targets on a chain last (kChainKey);
     * kNoRule only opens a block. */
    constexpr uint64_t kNoRule = 0xffffffffu;
    constexpr uint64_t kChainKey = uint64_t{1} << 62;
    std::sort(chainEdges.begin(), chainEdges.end());
    auto keyOf = [&](int32_t target, uint64_t position) {
        const bool onChain = std::binary_search(chainEdges.begin(), chainEdges.end(), target);
        return (onChain ? kChainKey : 0) | (static_cast<uint64_t>(target) << 32) | position;
    };
    trsp_engine::EngineVector<uint64_t> order(added.size());
    for (size_t k = 0; k < added.size(); ++k)
        order[k] = keyOf(added[k].first, k);
    for (int32_t k : chainEdges)
        order.push_back(keyOf(k, kNoRule));
    std::sort(order.begin(), order.end());
    rules.reserve(added.size());
    int32_t previousTarget = -1;
    firstChainBlock = INT32_MAX;
    for (uint64_t key : order)
    {
        const int32_t target = static_cast<int32_t>((key & ~kChainKey) >> 32);
        if (target != previousTarget)
        {
            if ((key & kChainKey) && firstChainBlock == INT32_MAX)
                firstChainBlock = static_cast<int32_t>(ruleBlockFirst.size());
            edgeVector[static_cast<size_t>(target)].ruleBlock = static_cast<int32_t>(ruleBlockFirst.size());
            ruleBlockFirst.push_back(static_cast<int32_t>(rules.size()));
            previousTarget = target;
        }
        if ((key & 0xffffffffu) == kNoRule)
            continue;
        const Rule &rule = added[static_cast<size_t>(key & 0xffffffffu)].second;
        if (rule.precedenceLength >= 2 && rule.precedenceList[0] >= 0)
        {
            if (longRuleHead.empty())
                longRuleHead.assign(edgeVector.size(), 0);
            longRuleHead[static_cast<size_t>(rule.precedenceList[0])] = 1;
            hasLongRules = true;
        }
        hasNegativeRuleCost |= rule.cost < 0;
        rules.push_back(rule);
    }
    ruleBlockFirst.push_back(static_cast<int32_t>(rules.size()));
    markChainBlocks(chainEdges);
    refreshSuccessorRules();
    isTurnRestrictOn = true;
}

/* The walk follows the predecessor states of the running search: the
 * nearest precedence element must be the edge being left, the next one the
 * edge before it, and so on; a chain that ends (-1) early does not match. */
double GraphDefinition::restrictionCost(int32_t ruleBlock, int32_t state, const SearchState &search) const
{
    const FlatArray<StateRecord> &stateRecords = search.stateRecords;
    double total = 0.0;
    const Rule *rule = rules.data() + ruleBlockFirst[static_cast<size_t>(ruleBlock)];
    const Rule *end = rules.data() + ruleBlockFirst[static_cast<size_t>(ruleBlock) + 1];
    for (; rule != end; ++rule)
    {
        int32_t s = state;
        bool matches = true;
        for (int32_t j = 0; j < rule->precedenceLength; ++j)
        {
            if (s < 0 || (s >> 1) != rule->precedenceList[j])
            {
                matches = false;
                break;
            }
            s = stateRecords[static_cast<size_t>(s)].parent;
        }
        if (matches)
            total += rule->cost;
    }
    return total;
}

double GraphDefinition::getRestrictionCost(int32_t edgeIndex, const GraphEdgeInfo &next, bool forward) const
{
    if (!isTurnRestrictOn || next.ruleBlock < 0)
        return 0.0;
    if (edgeIndex < 0)
    {
        /* Only rules without preceding edges match a step from nowhere. */
        double total = 0.0;
        const Rule *rule = rules.data() + ruleBlockFirst[static_cast<size_t>(next.ruleBlock)];
        const Rule *end = rules.data() + ruleBlockFirst[static_cast<size_t>(next.ruleBlock) + 1];
        for (; rule != end; ++rule)
            if (rule->precedenceLength == 0)
                total += rule->cost;
        return total;
    }
    return restrictionCost(next.ruleBlock, 2 * edgeIndex + (forward ? 1 : 0), ownSearch);
}
