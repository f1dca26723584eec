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

void ViaChainAutomaton::clear()
{
    nodes.clear();
    children.clear();
    starts.clear();
    publish();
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
            const int32_t *known = children.find(node, symbol);
            int32_t next = known != nullptr ? *known : -1;
            if (next < 0)
            {
                next = static_cast<int32_t>(nodes.size());
                nodes.push_back(Node{symbol, kRoot, -1, -1, kRoot, false, false, 0.0});
                depth.push_back(k + 1);
                parent.push_back(node);
                nodes[static_cast<size_t>(node)].hasChildren = true;
                children.insert(node, symbol, next);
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
    /* The links below are found through advance(), which reads `read`. */
    publish();

    /* Nodes by depth; at equal depth in creation order. */
    std::vector<int32_t> order(nodes.size());
    for (size_t n = 0; n < order.size(); ++n)
        order[n] = static_cast<int32_t>(n);
    std::stable_sort(order.begin() + 1, order.end(), [&](int32_t a, int32_t b) {
        return depth[static_cast<size_t>(a)] < depth[static_cast<size_t>(b)];
    });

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
    return std::binary_search(read.starts.begin(), read.starts.end(), symbol);
}
