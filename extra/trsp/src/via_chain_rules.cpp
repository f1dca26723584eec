/*
 * via_chain_rules.cpp
 *
 * The rule table of the exact via-chain search.  Rules that look back at
 * most one edge stay in the rule blocks and are priced by the edge being
 * left, as in the plain search.  Rules that look back two or more edges go
 * into the via-chain automaton, and each edge on such a chain gets a rule
 * block (maybe without rules) that names its symbol, so the search learns
 * from the successor flag alone whether a step needs the automaton.
 *
 * A point inside an edge counts as that edge: the pieces from the start
 * point and to the end point read as the symbol of the edge they lie on.
 * Copies of long rules onto the end pieces are therefore not needed.
 */
#include "GraphDefinition.h"

bool GraphDefinition::isVirtualEdge(int32_t edgeIndex) const
{
    const GraphEdgeInfo &e = edgeVector[static_cast<size_t>(edgeIndex)];
    return e.startNode >= realNodeCount || e.endNode >= realNodeCount;
}

void GraphDefinition::splitViaChains(std::vector<std::pair<int32_t, Rule>> &added,
                                     std::vector<int32_t> &chainEdges)
{
    std::vector<ViaChainPattern> patterns;
    size_t shortRules = 0;
    for (const auto &a : added)
    {
        const Rule &rule = a.second;
        if (rule.precedenceLength < 2)
        {
            added[shortRules++] = a;
            continue;
        }
        bool known = !isVirtualEdge(a.first);
        for (int32_t j = 0; j < rule.precedenceLength; ++j)
            known &= rule.precedenceList[j] >= 0;
        if (!known)
            continue; /* names an id no edge has, or copies a rule onto an end piece */
        ViaChainPattern pattern{rule.cost, rule.precedenceLength + 1, {}};
        for (int32_t j = 0; j < rule.precedenceLength; ++j)
            pattern.symbols[j] = rule.precedenceList[rule.precedenceLength - 1 - j];
        pattern.symbols[rule.precedenceLength] = a.first;
        patterns.push_back(pattern);
    }
    added.resize(shortRules);
    viaChains.build(patterns);
    if (viaChains.empty())
        return;

    chainEdges = viaChains.symbolList();
    for (size_t k = edgeVector.size(); k-- > 0 && isVirtualEdge(static_cast<int32_t>(k));)
        if (viaChains.hasSymbol(edgeIndexOf(edgeVector[k].edgeId)))
            chainEdges.push_back(static_cast<int32_t>(k));
}

void GraphDefinition::markChainBlocks(const std::vector<int32_t> &chainEdges)
{
    const size_t blocks = chainEdges.empty() ? 0 : ruleBlockFirst.size() - 1;
    blockChainSymbol.assign(blocks, -1);
    blockRootNode.assign(blocks, ViaChainAutomaton::kRoot);
    blockBaseProgress.assign(blocks, ViaChainAutomaton::kRoot);
    for (int32_t k : chainEdges)
    {
        const GraphEdgeInfo &e = edgeVector[static_cast<size_t>(k)];
        const int32_t symbol = isVirtualEdge(k) ? edgeIndexOf(e.edgeId) : k;
        const size_t block = static_cast<size_t>(e.ruleBlock);
        blockChainSymbol[block] = symbol;
        blockRootNode[block] = viaChains.advance(ViaChainAutomaton::kRoot, symbol);
        blockBaseProgress[block] = viaChains.kept(blockRootNode[block]);
    }
}

/* The rules of a block that look back at most one edge, summed in order. */
double GraphDefinition::shortRuleCost(int32_t ruleBlock, int32_t edgeIndex) const
{
    double total = 0.0;
    const Rule *rule = rules.data() + ruleBlockFirst[static_cast<size_t>(ruleBlock)];
    const Rule *end = rules.data() + ruleBlockFirst[static_cast<size_t>(ruleBlock) + 1];
    for (; rule != end; ++rule)
        if (rule->precedenceLength == 0 || rule->precedenceList[0] == edgeIndex)
            total += rule->cost;
    return total;
}

/* A plain state's progress: what reading its edge from the root gives. */
int32_t GraphDefinition::plainProgress(int32_t edgeIndex, uint32_t reached) const
{
    if (!(reached & kRuledEdgeFlag))
        return ViaChainAutomaton::kRoot;
    return blockBaseProgress[static_cast<size_t>(edgeVector[static_cast<size_t>(edgeIndex)].ruleBlock)];
}
