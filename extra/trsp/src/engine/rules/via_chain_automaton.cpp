/*
 * via_chain_automaton.cpp
 *
 * Building the automaton: a trie of the sequences, then failure links in
 * order of depth (a node's failure link is shallower, so it is ready when
 * the node is reached), and from them the output links and the kept
 * progress of every node.
 */
#include "rules/via_chain_automaton.h"

#include <algorithm>

#include "memory/pair_table.h"

void ViaChainAutomaton::clear()
{
    nodes.clear();
    table.clear();
    tableUsed = 0;
    starts.clear();
}

int32_t ViaChainAutomaton::child(int32_t node, int32_t symbol) const
{
    if (table.empty())
        return -1;
    const uint64_t key = packedPairKey(node, symbol);
    const size_t mask = table.size() - 1;
    for (size_t slot = pairTableSlot(key, mask);; slot = (slot + 1) & mask)
    {
        if (table[slot].key == key)
            return table[slot].child;
        if (table[slot].key == 0)
            return -1;
    }
}

void ViaChainAutomaton::growTable()
{
    trsp_engine::EngineVector<Slot> old;
    old.swap(table);
    table.assign(std::max<size_t>(64, 2 * old.size()), Slot{0, -1});
    tableUsed = 0;
    for (const Slot &slot : old)
        if (slot.key != 0)
        {
            const uint64_t key = slot.key - 1;
            insertChild(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xffffffffu), slot.child);
        }
}

void ViaChainAutomaton::insertChild(int32_t node, int32_t symbol, int32_t childNode)
{
    /* At most half full, so probes stay short. */
    if (2 * (tableUsed + 1) > table.size())
        growTable();
    const uint64_t key = packedPairKey(node, symbol);
    const size_t mask = table.size() - 1;
    size_t slot = pairTableSlot(key, mask);
    while (table[slot].key != 0)
        slot = (slot + 1) & mask;
    table[slot] = Slot{key, childNode};
    ++tableUsed;
}

void ViaChainAutomaton::build(const std::vector<ViaChainPattern> &patterns)
{
    clear();
    if (patterns.empty())
        return;
    nodes.push_back(Node{-1, kRoot, -1, -1, kRoot, false, false, 0.0});
    std::vector<int32_t> depth(1, 0);
    std::vector<int32_t> parent(1, -1);
    for (const ViaChainPattern &pattern : patterns)
    {
        int32_t node = kRoot;
        for (int32_t k = 0; k < pattern.length; ++k)
        {
            const int32_t symbol = pattern.symbols[k];
            int32_t next = child(node, symbol);
            if (next < 0)
            {
                next = static_cast<int32_t>(nodes.size());
                nodes.push_back(Node{symbol, kRoot, -1, -1, kRoot, false, false, 0.0});
                depth.push_back(k + 1);
                parent.push_back(node);
                nodes[static_cast<size_t>(node)].hasChildren = true;
                insertChild(node, symbol, next);
                if (node == kRoot)
                    starts.push_back(symbol);
            }
            node = next;
        }
        Node &end = nodes[static_cast<size_t>(node)];
        end.endsRules = true;
        end.ownCost += pattern.cost;
    }
    std::sort(starts.begin(), starts.end());

    /* Nodes by depth; at equal depth in creation order. */
    std::vector<int32_t> order(nodes.size());
    for (size_t n = 0; n < order.size(); ++n)
        order[n] = static_cast<int32_t>(n);
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](int32_t a, int32_t b) { return depth[static_cast<size_t>(a)] < depth[static_cast<size_t>(b)]; });

    Node &root = nodes[kRoot];
    root.kept = kRoot;
    for (size_t k = 1; k < order.size(); ++k)
    {
        const int32_t n = order[k];
        Node &node = nodes[static_cast<size_t>(n)];
        const int32_t up = parent[static_cast<size_t>(n)];
        node.fail = up == kRoot ? kRoot : advance(nodes[static_cast<size_t>(up)].fail, node.symbol);
        const Node &fail = nodes[static_cast<size_t>(node.fail)];
        const int32_t outputLink = fail.endsRules ? node.fail : fail.firstMatch;
        node.nextMatch = outputLink;
        node.firstMatch = node.endsRules ? n : outputLink;
        node.kept = node.hasChildren ? n : fail.kept;
    }
}

bool ViaChainAutomaton::beginsSequence(int32_t symbol) const
{
    return std::binary_search(starts.begin(), starts.end(), symbol);
}
