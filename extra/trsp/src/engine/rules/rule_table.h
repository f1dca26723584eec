/*
 * rule_table.h
 *
 * The turn rules of one network, built once from the rule list against a
 * built graph and then only read.  A rule keyed by edge T with precedence
 * list [A, B, ...] adds its cost to the step that enters T directly after
 * A, where A was entered directly after B, and so on.  Rules are grouped by
 * target edge in the order they were added (ruleMap as CSR: the rules of
 * block b are rules[ruleBlockFirst[b] .. ruleBlockFirst[b + 1])), so the
 * costs of the matching rules are summed in that order.
 *
 * With exact via chains the rules of two or more via edges live in the
 * via-chain automaton instead; each edge that begins a chain then has a
 * block (maybe without rules), numbered from firstChainBlock on, which
 * holds the progress its plain states stand for.
 *
 * As with the graph, the read functions look at the arrays through
 * `read`, built here or attached from a network image.
 */
#ifndef TRSP_RULE_TABLE_H
#define TRSP_RULE_TABLE_H

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine_hooks.h"
#include "graph/graph.h"
#include "rules/via_chain_automaton.h"
#include "trsp_boundary.h"

/* One entry of the rule list built from a restriction: the target edge id
 * first, then the via ids, nearest first. */
struct RuleListEntry
{
    double cost;
    int32_t idCount; /* 1 .. 1 + TRSP_MAX_VIA */
    int32_t ids[1 + TRSP_MAX_VIA];
};
using RuleList = std::vector<RuleListEntry>;

/* The rule list of the restriction records, in their order. */
void fillRuleList(RuleList &list, const restriction *restricts, int32_t count);

/* A turn rule keyed by the edge whose entry it prices. */
struct Rule
{
    double cost;
    int32_t precedenceLength;
    /* edge indices of the preceding edges, nearest first; kNoSuchEdge never
     * matches */
    int32_t precedenceList[TRSP_MAX_VIA];
};

/* What the searches read of a rule table: its own arrays once built, or
 * the parts of a network image. */
struct RuleArrays
{
    ArrayView<Rule> rules;
    ArrayView<int32_t> ruleBlockFirst;
    ArrayView<int32_t> edgeBlock;
    ArrayView<uint8_t> longRuleHead;
    bool hasLongRules = false;
    bool hasNegativeRuleCost = false;
    ViaChainAutomaton::Arrays chains;
    ArrayView<int32_t> chainBaseProgress; /* by block - firstChainBlock */
    int32_t firstChainBlock = INT32_MAX;
    ArrayView<int32_t> targetEdges;
    ArrayView<int32_t> soleViaEdges;
};

class RuleTable
{
public:
    /* Stands for an id that no stored edge has. */
    static constexpr int32_t kNoSuchEdge = -2;

    /* Builds the table of `ruleList` over `graph`, whose edges must be
     * stored (its adjacency may come after, from blockOfEdge()). */
    void build(const Graph &graph, const RuleList &ruleList, bool exactViaChains);

    /* The block of rules that price entering the edge, -1 if none. */
    int32_t blockOf(int32_t edgeIndex) const { return read.edgeBlock[static_cast<size_t>(edgeIndex)]; }
    const int32_t *blockOfEdge() const { return read.edgeBlock.data(); }
    const Rule *blockBegin(int32_t block) const
    {
        return read.rules.data() + read.ruleBlockFirst[static_cast<size_t>(block)];
    }
    const Rule *blockEnd(int32_t block) const
    {
        return read.rules.data() + read.ruleBlockFirst[static_cast<size_t>(block) + 1];
    }

    /* A negative rule cost can make a step cheaper than the route before
     * it; without one the search can use the monotone queue. */
    bool hasNegativeCost() const { return read.hasNegativeRuleCost; }
    /* Whether the edge is the nearest via edge of a rule with two or more
     * via edges: only re-expansions of such edges can price a step
     * differently. */
    bool isLongRuleHead(int32_t edgeIndex) const
    {
        return read.hasLongRules && read.longRuleHead[static_cast<size_t>(edgeIndex)];
    }

    /* Whether rules of two or more via edges are priced by the plain
     * search (exact via chains off): then a traversal keeps one best way
     * onto it, which the order of the search decides. */
    bool hasPlainLongRules() const { return hasLongRules; }

    /* The exact search through via chains. */
    bool searchesChains() const { return !viaChains.empty(); }
    const ViaChainAutomaton &chains() const { return viaChains; }
    /* The progress the plain states of an edge with this block stand for. */
    int32_t baseProgress(int32_t block) const
    {
        return block < read.firstChainBlock
            ? ViaChainAutomaton::kRoot
            : read.chainBaseProgress[static_cast<size_t>(block - read.firstChainBlock)];
    }

    /* What a request between points asks of the rule list: whether some
     * rule targets the edge, and whether some rule's one via edge is it. */
    bool isRuleTarget(int32_t edgeIndex) const;
    bool isSoleVia(int32_t edgeIndex) const;

    /* What the searches read, for a network image. */
    RuleArrays arrays() const;
    /* Reads `arrays` (which must outlive this table) instead of building. */
    void attach(const RuleArrays &arrays);

private:
    using AddedRules = trsp_engine::EngineVector<std::pair<int32_t, Rule>>;
    void collectRules(const Graph &graph, const RuleList &ruleList, AddedRules &added);
    void splitViaChains(AddedRules &added, std::vector<int32_t> &chainEdges);
    void groupByTarget(const AddedRules &added, std::vector<int32_t> &chainEdges, size_t edgeCount);

    trsp_engine::EngineVector<Rule> rules;
    trsp_engine::EngineVector<int32_t> ruleBlockFirst;
    trsp_engine::EngineVector<int32_t> edgeBlock;
    trsp_engine::EngineVector<uint8_t> longRuleHead;
    bool hasLongRules = false;
    bool hasNegativeRuleCost = false;

    ViaChainAutomaton viaChains;
    std::vector<int32_t> chainBaseProgress; /* by block - firstChainBlock */
    int32_t firstChainBlock = INT32_MAX;

    /* Sorted edge indices, for requests between points. */
    trsp_engine::EngineVector<int32_t> targetEdges;
    trsp_engine::EngineVector<int32_t> soleViaEdges;

    /* Everything the read functions above look at, except the automaton,
     * which keeps its own. */
    RuleArrays read;
};

#endif /* TRSP_RULE_TABLE_H */
