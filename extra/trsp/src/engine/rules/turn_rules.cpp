/*
 * turn_rules.cpp
 *
 * Building the rule table: the rule list's entries mapped to edge indices,
 * with exact via chains the long ones moved into the automaton, then the
 * rest grouped by target edge in the order they were added.
 */
#include <algorithm>

#include "rules/rule_table.h"

// Building runs in a fixed order: collectRules turns ids into edge indices, long rules may leave
// for the automaton, groupByTarget lays the rest out in blocks, and only then can each chain
// edge's progress be filed by block number. The views in `read` are taken last, once the arrays
// have stopped growing; arrays() hands those views out and attach() replaces them with an image's.
void RuleTable::build(const Graph &graph, const RuleList &ruleList, bool exactViaChains)
{
    const size_t edgeCount = static_cast<size_t>(graph.edgeCount());
    AddedRules added;
    collectRules(graph, ruleList, added);
    hasNegativeRuleCost = false;
    std::vector<int32_t> chainEdges;
    if (exactViaChains)
    {
        /* The long rules' costs still choose the queue. */
        for (const auto &a : added)
            hasNegativeRuleCost |= a.second.cost < 0;
        splitViaChains(added, chainEdges);
    }
    else
        viaChains.clear();
    groupByTarget(added, chainEdges, edgeCount);
    chainBaseProgress.assign(chainEdges.size(), ViaChainAutomaton::kRoot);
    // Every chain edge has a block by now, and those blocks come last, so the index starts at 0.
    // With plain targets in blocks 0 to 2 and chain edges 4 and 9 in blocks 3 and 4,
    // firstChainBlock is 3 and the two use slots 0 and 1.
    for (int32_t k : chainEdges)
        chainBaseProgress[static_cast<size_t>(edgeBlock[static_cast<size_t>(k)] - firstChainBlock)] =
            viaChains.progressFromRoot(k);
    read = RuleArrays{viewOf(rules),        viewOf(ruleBlockFirst),    viewOf(edgeBlock),
                      viewOf(longRuleHead), hasLongRules,              hasNegativeRuleCost,
                      {},                   viewOf(chainBaseProgress), firstChainBlock,
                      viewOf(targetEdges),  viewOf(soleViaEdges)};
}

RuleArrays RuleTable::arrays() const
{
    RuleArrays all = read;
    // build() leaves `chains` empty in `read`, so the automaton's own views are filled into the
    // copy.
    all.chains = viaChains.arrays();
    return all;
}

void RuleTable::attach(const RuleArrays &arrays)
{
    read = arrays;
    viaChains.attach(arrays.chains);
}

/* (target edge index, rule) in list order, for the rules whose target is
 * stored; and the edges a request between points asks about. */
void RuleTable::collectRules(const Graph &graph, const RuleList &ruleList, AddedRules &added)
{
    added.reserve(ruleList.size());
    targetEdges.clear();
    soleViaEdges.clear();
    for (const RuleListEntry &entry : ruleList)
    {
        const int32_t target = graph.edgeIndexOf(entry.ids[0]);
        Rule rule{entry.cost, entry.idCount - 1, {}};
        for (int32_t j = 1; j < entry.idCount; ++j)
        {
            const int32_t index = graph.edgeIndexOf(entry.ids[j]);
            // An unknown via id keeps its place in the list, so the rule's length stays true and
            // the rule can never match.
            rule.precedenceList[j - 1] = index < 0 ? kNoSuchEdge : index;
        }
        if (target >= 0)
        {
            added.emplace_back(target, rule);
            // Noted before long rules move to the automaton, so isRuleTarget() answers for them
            // too.
            targetEdges.push_back(target);
        }
        if (entry.idCount == 2 && rule.precedenceList[0] >= 0)
            soleViaEdges.push_back(rule.precedenceList[0]);
    }
    for (auto *list : {&targetEdges, &soleViaEdges})
    {
        // isRuleTarget() and isSoleVia() search these lists by bisection, which needs them sorted.
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

/* Group by target, keeping the order within each target: sort keys of
 * (target, position in `added`), the targets on a chain last (kChainKey);
 * kNoRule only opens a block. */
void RuleTable::groupByTarget(const AddedRules &added, std::vector<int32_t> &chainEdges, size_t edgeCount)
{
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
    // Rules added for targets 7, 3, 7 off any chain sort as 3 (position 1), 7 (position 0), 7
    // (position 2), giving ruleBlockFirst 0, 1, 3. A kNoRule key sorts after its target's real
    // rules.
    std::sort(order.begin(), order.end());

    edgeBlock.assign(edgeCount, -1);
    rules.clear();
    ruleBlockFirst.clear();
    longRuleHead.clear();
    hasLongRules = false;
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
            edgeBlock[static_cast<size_t>(target)] = static_cast<int32_t>(ruleBlockFirst.size());
            ruleBlockFirst.push_back(static_cast<int32_t>(rules.size()));
            previousTarget = target;
        }
        if ((key & 0xffffffffu) == kNoRule)
            continue;
        const Rule &rule = added[static_cast<size_t>(key & 0xffffffffu)].second;
        // The nearest via edge is used as an index below, so kNoSuchEdge (-2) must be kept out.
        if (rule.precedenceLength >= 2 && rule.precedenceList[0] >= 0)
        {
            if (longRuleHead.empty())
                longRuleHead.assign(edgeCount, 0);
            longRuleHead[static_cast<size_t>(rule.precedenceList[0])] = 1;
            hasLongRules = true;
        }
        // Adds to what build() already found among the rules that went to the automaton.
        hasNegativeRuleCost |= rule.cost < 0;
        rules.push_back(rule);
    }
    // The closing entry lets blockEnd() read block + 1 for the last block too.
    ruleBlockFirst.push_back(static_cast<int32_t>(rules.size()));
}

bool RuleTable::isRuleTarget(int32_t edgeIndex) const
{
    return std::binary_search(read.targetEdges.begin(), read.targetEdges.end(), edgeIndex);
}

bool RuleTable::isSoleVia(int32_t edgeIndex) const
{
    return std::binary_search(read.soleViaEdges.begin(), read.soleViaEdges.end(), edgeIndex);
}
