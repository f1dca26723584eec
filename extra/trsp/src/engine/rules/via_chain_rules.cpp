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
 * point and to the end point read as the symbol of the edge they lie on,
 * and share its block (PointOverlay).
 */
#include "rules/rule_table.h"

void RuleTable::splitViaChains(AddedRules &added, std::vector<int32_t> &chainEdges)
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
        bool known = true;
        for (int32_t j = 0; j < rule.precedenceLength; ++j)
            known &= rule.precedenceList[j] >= 0;
        if (!known)
            continue; /* names an id no edge has */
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
    /* Only the plain states of edges that begin a chain stand for progress
     * other than the root's; those edges need a block to say which. */
    chainEdges.assign(viaChains.firstSymbols().begin(), viaChains.firstSymbols().end());
}
