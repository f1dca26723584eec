/*
 * via_chain_rules.cpp
 *
 * The rule table of the exact via-chain search.  Rules that look back at
 * most one edge stay in the rule blocks and are priced by the edge being
 * left, as in the plain search.  Rules that look back two or more edges go
 * into the via-chain automaton.  Each edge that begins a chain gets a rule
 * block (maybe without rules) after all others (from firstChainBlock on),
 * which holds the progress its plain states stand for; every other plain
 * state stands for the root's progress.
 *
 * A point inside an edge counts as that edge: the pieces from the start
 * point and to the end point read as the symbol of the edge they lie on.
 * Copies of long rules onto the end pieces are therefore not needed.
 */
#include "graph/GraphDefinition.h"

bool GraphDefinition::isVirtualEdge(int32_t edgeIndex) const
{
    const GraphEdgeInfo &e = edgeVector[static_cast<size_t>(edgeIndex)];
    return e.startNode >= realNodeCount || e.endNode >= realNodeCount;
}

void GraphDefinition::splitViaChains(trsp_engine::EngineVector<std::pair<int32_t, Rule>> &added,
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
    firstPieceEdge = INT32_MAX;
    if (viaChains.empty())
        return;

    /* Only the plain states of edges that begin a chain stand for progress
     * other than the root's; those edges need a block to say which. */
    chainEdges.assign(viaChains.firstSymbols().begin(), viaChains.firstSymbols().end());
    for (size_t k = edgeVector.size(); k-- > 0 && isVirtualEdge(static_cast<int32_t>(k));)
    {
        firstPieceEdge = static_cast<int32_t>(k);
        if (viaChains.beginsSequence(edgeIndexOf(edgeVector[k].edgeId)))
            chainEdges.push_back(static_cast<int32_t>(k));
    }
}

/* The edge as the automaton reads it: a piece as the edge it lies on. */
int32_t GraphDefinition::chainSymbol(int32_t edgeIndex) const
{
    return edgeIndex < firstPieceEdge ? edgeIndex : edgeIndexOf(edgeVector[static_cast<size_t>(edgeIndex)].edgeId);
}

void GraphDefinition::markChainBlocks(const std::vector<int32_t> &chainEdges)
{
    chainBaseProgress.assign(chainEdges.size(), ViaChainAutomaton::kRoot);
    for (int32_t k : chainEdges)
        chainBaseProgress[static_cast<size_t>(edgeVector[static_cast<size_t>(k)].ruleBlock - firstChainBlock)] =
            viaChains.progressFromRoot(chainSymbol(k));
}
