/*
 * via_chain_automaton.h
 *
 * An Aho-Corasick automaton over the edge sequences of the turn rules that
 * look back two or more edges.  A rule's sequence is its via edges from the
 * farthest to the nearest, then its target; symbols are edge indices.  A
 * node stands for a prefix of some sequence.  Reading a route edge by edge,
 * the automaton stands at the longest suffix of the route that is such a
 * prefix, so a rule matches the step that enters its target exactly when
 * its whole sequence is a suffix of the route: the rules that end at the
 * reached node and at the nodes of its output links.
 *
 * For the search, a route's progress is the longest suffix that is a
 * proper prefix of a sequence (kept()): a node that ends sequences but
 * begins none continues exactly like its longest such suffix, so full
 * matches need no state of their own.
 */
#ifndef TRSP_VIA_CHAIN_AUTOMATON_H
#define TRSP_VIA_CHAIN_AUTOMATON_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory/array_view.h"
#include "memory/large_allocation.h"
#include "memory/pair_table.h"
#include "trsp_boundary.h"

/* One rule's sequence: via edges farthest first, the target last. */
struct ViaChainPattern
{
    double cost;
    int32_t length;
    int32_t symbols[TRSP_MAX_VIA + 1];
};

/* A node of the automaton. */
struct ViaChainNode
{
    int32_t symbol;     /* the last symbol of the prefix; -1 at the root */
    int32_t fail;       /* the longest proper suffix that is a node */
    int32_t firstMatch; /* this node if rules end here, else its first output link */
    int32_t nextMatch;  /* the next shorter suffix where rules end, -1 if none */
    int32_t kept;
    bool hasChildren;
    bool endsRules;
    double ownCost; /* the rules ending here, summed in rule order */
};

class ViaChainAutomaton
{
public:
    static constexpr int32_t kRoot = 0;

    /* What the searches read: the automaton's own arrays once built, or
     * the parts of a network image. */
    struct Arrays
    {
        ArrayView<ViaChainNode> nodes;
        ArrayView<PairSlot<int32_t>> children; /* (node, symbol) -> child */
        ArrayView<int32_t> starts;             /* sorted, unique */
    };

    /* Builds the automaton; the rules ending at one node keep their order
     * in `patterns`. */
    void build(const std::vector<ViaChainPattern> &patterns);
    void clear();
    bool empty() const { return read.nodes.size() <= 1; }

    /* The node reached by reading `symbol` at `node`. */
    int32_t advance(int32_t node, int32_t symbol) const
    {
        for (;;)
        {
            const int32_t next = child(node, symbol);
            if (next >= 0)
                return next;
            if (node == kRoot)
                return kRoot;
            node = read.nodes[static_cast<size_t>(node)].fail;
        }
    }

    /* The costs of every rule whose sequence ends at `node` or at one of
     * its proper suffixes, each rule once, summed in rule order per node
     * from the longest suffix down. */
    double matchedCost(int32_t node) const
    {
        double total = 0.0;
        for (int32_t n = read.nodes[static_cast<size_t>(node)].firstMatch; n >= 0;
             n = read.nodes[static_cast<size_t>(n)].nextMatch)
            total += read.nodes[static_cast<size_t>(n)].ownCost;
        return total;
    }

    /* The progress a route has after reaching `node`. */
    int32_t kept(int32_t node) const { return read.nodes[static_cast<size_t>(node)].kept; }

    /* The symbols that begin a sequence, sorted; whether one does. */
    ArrayView<int32_t> firstSymbols() const { return read.starts; }
    bool beginsSequence(int32_t symbol) const;

    /* The progress of a route that has just read `symbol` from the root's
     * progress: the node of depth one when the symbol begins a sequence
     * (such a node always continues), else the root. */
    int32_t progressFromRoot(int32_t symbol) const
    {
        const int32_t node = child(kRoot, symbol);
        return node < 0 ? kRoot : node;
    }

    const Arrays &arrays() const { return read; }
    /* Reads `arrays` (which must outlive this) from now on. */
    void attach(const Arrays &arrays) { read = arrays; }

private:
    using Node = ViaChainNode;

    /* The child of `node` by `symbol`, -1 if none. */
    int32_t child(int32_t node, int32_t symbol) const
    {
        const int32_t *found = findPair(read.children.data(), read.children.size(), node, symbol);
        return found != nullptr ? *found : -1;
    }
    void publish()
    {
        read = Arrays{viewOf(nodes), {children.slotData(), children.slotCount()}, viewOf(starts)};
    }

    trsp_engine::EngineVector<Node> nodes;
    PairTable<int32_t> children;
    trsp_engine::EngineVector<int32_t> starts;
    Arrays read;
};

#endif /* TRSP_VIA_CHAIN_AUTOMATON_H */
