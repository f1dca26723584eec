/*
 * GraphDefinition.h
 *
 * The turn-restricted search engine.  A GraphDefinition holds the graph,
 * the turn rules and the state of its own edge-based Dijkstra search (a
 * single request); batches run further searches over it, each with a
 * SearchState of its own.
 *
 * Layout.  Edges are addressed by edge index and nodes by node index.  When
 * the input rows are not in a local order the engine numbers both for
 * locality (locality_order.cpp); each edge then remembers its input
 * position (its place among the stored edges), which decides every order
 * that can be seen.  The edges touching a node form one contiguous run of
 * a CSR array, in input order (a loop is listed twice).  A search state is
 * one traversal of one edge, encoded as 2 * edgeIndex + forward: odd states
 * travel from startNode to endNode at `cost`, even states back at
 * `reverseCost`.  The queue breaks ties by the same encoding of the input
 * position (TieOrder): cost, then input position, then the backward
 * traversal first.
 *
 * This header must not include any PostgreSQL header.
 */
#ifndef TRSP_GRAPH_DEFINITION_H
#define TRSP_GRAPH_DEFINITION_H

#include <cstddef>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rules/chain_states.h"
#include "engine_hooks.h"
#include "memory/flat_array.h"
#include "graph/id_mapper.h"
#include "search/monotone_queue.h"
#include "search/search_queue.h"
#include "trsp_boundary.h"
#include "rules/via_chain_automaton.h"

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

/* The engine's record of one edge; nodes are dense node indices. */
struct GraphEdgeInfo
{
    double reverseCost;
    double cost;
    int32_t startNode;
    int32_t endNode;
    int32_t edgeId;    /* id reported in result rows */
    int32_t ruleBlock; /* rules that price entering this edge, -1 if none */
};

/* One entry of a node's successor list: a traversal that leaves the node,
 * with what the search reads of it, so a candidate step needs no look at
 * its edge's record. */
struct Successor
{
    double stepCost; /* the traversal's cost; closed when not >= 0 */
    int32_t state;
    /* Where the successor run of the node this traversal reaches starts,
     * with the edge flags below. */
    uint32_t reached;
};

/* Flags on `reached`: the edge is a loop (it has a successor list of its
 * own) or some rule prices entering it. */
constexpr uint32_t kReachedRunMask = (1u << 30) - 1;
constexpr uint32_t kLoopEdgeFlag = 1u << 30;
constexpr uint32_t kRuledEdgeFlag = 1u << 31;
/* Each successor run ends with an entry of this state (and a closed cost),
 * so the search needs no run lengths. */
constexpr int32_t kRunEndState = INT32_MAX;

/* Calls visit(successor) for every open successor in the run that starts
 * at `candidate`, except a U-turn onto edge `current`. */
template <class Visit>
inline void forEachOpenSuccessor(const Successor *candidate, int32_t current, Visit visit)
{
    for (;; ++candidate)
    {
        if (!(candidate->stepCost >= 0))
        {
            if (candidate->state == kRunEndState)
                break;
            continue;
        }
        if ((candidate->state >> 1) == current)
            continue; /* no U-turn onto the edge just travelled */
        visit(*candidate);
    }
}

/* The running search's record of one state: the lowest cost found so far
 * for a route ending with this traversal, and the state before it (-1 at a
 * seed).  Kept together because an improvement writes both, and packed
 * into 12 bytes: there are two per edge, and the search's speed on large
 * networks follows the bytes it pulls from memory.  x86-64 and AArch64
 * read an unaligned double at full speed unless it straddles a cache line
 * (one record in sixteen). */
struct __attribute__((packed)) StateRecord
{
    double cost;
    int32_t parent;
};
static_assert(sizeof(StateRecord) == 12, "a state record is 12 bytes");

/* What one search writes: its state records, its queue and the rows of the
 * path being assembled.  Kept apart from the graph, which a search only
 * reads, so that several searches can run over one graph at once. */
struct SearchState
{
    FlatArray<StateRecord> stateRecords;
    /* With exact via chains: the states beyond the plain ones. */
    ChainStates chainStates;
    SearchQueue queue;
    MonotoneQueue monotoneQueue;
    trsp_engine::EngineVector<path_element> pathElements;

    void release()
    {
        stateRecords.release();
        chainStates.release();
        queue.release();
        monotoneQueue.release();
    }

    /* Plain states (traversals) below stateRecords.size(), chain states
     * above. */
    bool isPlainState(int32_t state) const { return static_cast<size_t>(state) < stateRecords.size(); }
    double stateCost(int32_t state) const
    {
        return isPlainState(state) ? stateRecords[static_cast<size_t>(state)].cost : chainStates.cost(state);
    }
    int32_t stateParent(int32_t state) const
    {
        return isPlainState(state) ? stateRecords[static_cast<size_t>(state)].parent : chainStates.parent(state);
    }
    int32_t traversalOf(int32_t state) const
    {
        return isPlainState(state) ? state : chainStates.traversal(state);
    }
};

/* A turn rule keyed by the edge whose entry it prices. */
struct Rule
{
    double cost;
    int32_t precedenceLength;
    /* edge indices of the preceding edges, nearest first; kNoSuchEdge never
     * matches */
    int32_t precedenceList[TRSP_MAX_VIA];
};

class GraphDefinition
{
    friend class MultiTargetSearch;

public:
    static constexpr double kUnreachedCost = 1e15;
    /* Stands for an id that no stored edge has. */
    static constexpr int32_t kNoSuchEdge = -2;

    GraphDefinition() = default;
    GraphDefinition(const GraphDefinition &) = delete;
    GraphDefinition &operator=(const GraphDefinition &) = delete;

    void init();
    bool construct_graph(const edge *edges, uint32_t count);
    /* Builds the graph from the records unless it is built already; the
     * searches below call it, and read the records no more once it is. */
    void ensureConstructed(const edge *edges, uint32_t edgeCount);

    /* Vertex to vertex, no rule pricing. */
    int32_t my_dijkstra(const edge *edges, uint32_t edgeCount,
                        int32_t startVertex, int32_t endVertex,
                        path_element **path, int32_t *pathCount,
                        const char **errMsg);
    /* Vertex to vertex, priced by the rule list. */
    int32_t my_dijkstra(const edge *edges, uint32_t edgeCount,
                        int32_t startVertex, int32_t endVertex,
                        path_element **path, int32_t *pathCount,
                        const char **errMsg, const RuleList &rules);
    /* From a position on one edge to a position on another. */
    int32_t my_dijkstra(const edge *edges, uint32_t edgeCount,
                        int32_t startEdgeId, double startPart,
                        int32_t endEdgeId, double endPart,
                        path_element **path, int32_t *pathCount,
                        const char **errMsg, const RuleList &rules);

    /* For batches.  Builds the graph, its rule table and its adjacency
     * once, so that vertex searches can share it read-only. */
    void prepareSharedGraph(const edge *edges, uint32_t edgeCount, const RuleList &rules);
    /* Removes what an edge-to-edge request added (virtual nodes, virtual
     * edges, their rules), leaving the graph as it was built. */
    void resetRequest();

    /* Sum of the costs of the rules that price entering `next` from the
     * traversal of edge `edgeIndex` in direction `forward`. */
    double getRestrictionCost(int32_t edgeIndex, const GraphEdgeInfo &next,
                              bool forward) const;

    /* Inspection, for tests and tools. */
    int32_t storedEdgeCount() const { return static_cast<int32_t>(edgeVector.size()); }
    const GraphEdgeInfo &edgeAt(int32_t edgeIndex) const { return edgeVector[edgeIndex]; }
    int32_t edgeIndexOf(int32_t edgeId) const { return edgeIdToIndex.find(edgeId); }
    /* Edge indices touching the node with this input id, in list order. */
    std::vector<int32_t> edgesAtNode(int32_t nodeId);
    /* The edges that may follow edge `edgeIndex` once it has been travelled
     * towards its end node (atEndNode) or its start node. */
    std::vector<int32_t> connectedEdges(int32_t edgeIndex, bool atEndNode);

private:
    bool storeEdges(const edge *edges, uint32_t count);
    void renumberNodes();
    bool inputLayoutIsLocal() const;
    void orderForLocality();
    /* How the queue breaks ties: by input order. */
    TieOrder tieOrder() const
    {
        return TieOrder{isRenumbered ? inputPosition.data() : nullptr, 2 * static_cast<uint32_t>(inputPosition.size())};
    }
    int32_t addVirtualNode();
    void addVirtualEdge(int32_t startNode, int32_t endNode, double cost, int32_t shownId);
    void finalizeAdjacency();
    template <class Places>
    void fillRuns(size_t from, size_t to, Places placesOf);
    void fillRunsBySlots();
    void sortRunsByInputPosition();
    void buildLoopLists();
    bool nodePresent(int32_t node) const;
    int32_t nodeIdOf(int32_t node) const;
    int32_t findNode(int32_t nodeId) const;
    const Successor *loopListBegin(int32_t edgeIndex) const;
    /* The successors of a traversal of edge `current` that reached the run
     * named by `reached`. */
    const Successor *successorsOf(uint32_t reached, int32_t current) const
    {
        return (reached & kLoopEdgeFlag) ? loopListBegin(current) : nodeSuccessors.data() + (reached & kReachedRunMask);
    }
    int32_t runEnd(int32_t node) const { return nodeFirstOut[static_cast<size_t>(node) + 1] - 1; }
    trsp_engine::EngineVector<int32_t> virtualNodeEdges(int32_t node) const;
    void refreshSuccessorRules();

    void buildRuleTable(const RuleList &rules, int32_t startNode, int32_t endNode);
    double restrictionCost(int32_t ruleBlock, int32_t state, const SearchState &search) const;

    int32_t search(int32_t startNode, int32_t endNode, path_element **path,
                   int32_t *pathCount, const char **errMsg);
    /* Fresh state records for a search over this graph. */
    void prepareSearch(SearchState &search) const;
    /* The search loop (search_loop.h): seeds from startNode, then pops and
     * expands until goal(state, runStart) returns true for a popped state
     * (true is returned) or the queue is empty (false).  kChains: the exact
     * via-chain search, whose expansion is exploreChains. */
    template <class Queue, class Goal, bool kChains>
    bool runSearch(SearchState &search, Queue &open, int32_t startNode, Goal &goal) const;
    /* runSearch of the plain or the exact via-chain search, as the graph's
     * rules ask, with the queue its costs allow. */
    template <class Goal>
    bool runAnySearch(SearchState &search, int32_t startNode, Goal &goal) const;
    /* The exact via-chain search's loop, behind a goal of one type. */
    using ChainGoal = std::function<bool(int32_t, uint32_t)>;
    bool runChainSearch(SearchState &search, int32_t startNode, const ChainGoal &goal) const;
    template <class Queue>
    void explore(SearchState &search, Queue &open, uint32_t reached, int32_t state) const;
    bool searchesChains() const { return !viaChains.empty(); }

    /* The exact search through via chains (via_chain_rules.cpp,
     * chain_search.cpp); runSearch<Queue, Goal, true> drives it. */
    void splitViaChains(trsp_engine::EngineVector<std::pair<int32_t, Rule>> &added, std::vector<int32_t> &chainEdges);
    void markChainBlocks(const std::vector<int32_t> &chainEdges);
    bool isVirtualEdge(int32_t edgeIndex) const;
    template <class Queue>
    void exploreChains(SearchState &search, Queue &open, uint32_t reached, int32_t state) const;
    double shortRuleCost(int32_t ruleBlock, int32_t edgeIndex) const;
    int32_t plainProgress(int32_t edgeIndex, uint32_t reached) const;
    int32_t chainSymbol(int32_t edgeIndex) const;

    bool get_single_cost(double total, path_element **path, int32_t *pathCount);
    /* Appends the rows from the start to `state` to search.pathElements;
     * false when the predecessors form a cycle. */
    bool construct_path(SearchState &search, int32_t state) const;
    int32_t assembleResult(int32_t lastState, int32_t endNode,
                           path_element **path, int32_t *pathCount,
                           const char **errMsg);

    /* The graph. */
    trsp_engine::EngineVector<GraphEdgeInfo> edgeVector;
    IdMapper edgeIdToIndex;    /* input edge id -> edge index */
    NodeNumbering nodeNumbering; /* input node id <-> dense node index */
    /* Whether the locality order was applied; when not, edge index and
     * input position agree, and node index and dense node index. */
    bool isRenumbered = false;
    /* edge index -> input position; dense node index <-> node index */
    trsp_engine::EngineVector<int32_t> inputPosition;
    trsp_engine::EngineVector<int32_t> nodeRank;
    trsp_engine::EngineVector<int32_t> nodeDense;
    /* When renumbered: each input edge's places in the runs of its start
     * node (low bits) and end node (high bits), so that the runs are filled
     * in input order without sorting; empty when a run is too long. */
    static constexpr uint32_t kRunSlotBits = 16;
    static constexpr uint32_t kRunSlotMask = (1u << kRunSlotBits) - 1;
    trsp_engine::EngineVector<uint32_t> runSlots;
    int32_t realNodeCount = 0;
    size_t realEdgeCount = 0; /* stored input edges, before any virtual edge */
    int32_t virtualNodeCount = 0;
    bool virtualNodeLookedUp[2] = {false, false};
    bool isGraphConstructed = false;

    /* nodeIdToEdges as CSR: the traversals that enter each edge from the
     * node, in list order; node n's run is nodeSuccessors[nodeFirstOut[n] ..
     * nodeFirstOut[n + 1] - 1), followed by its end marker. */
    trsp_engine::EngineVector<int32_t> nodeFirstOut;
    FlatArray<Successor> nodeSuccessors;
    size_t adjacencyEdgeCount = SIZE_MAX;
    /* A loop's own successor list (it does not follow from its node's run). */
    trsp_engine::EngineVector<int32_t> loopEdges;
    trsp_engine::EngineVector<int32_t> loopFirst;
    trsp_engine::EngineVector<Successor> loopSuccessors;

    /* The edge-to-edge request. */
    bool isEdgeToEdge = false;
    int32_t startEdgeId = 0;
    int32_t endEdgeId = 0;
    double startPart = 0.0;
    double endPart = 0.0;
    bool isStartVirtual = false;
    bool isEndVirtual = false;

    /* ruleMap as CSR by target edge: rules of block b are
     * rules[ruleBlockFirst[b] .. ruleBlockFirst[b + 1]). */
    trsp_engine::EngineVector<Rule> rules;
    trsp_engine::EngineVector<int32_t> ruleBlockFirst;
    /* Edges that are the nearest via edge of a rule with two or more via
     * edges: only their re-expansions can price a step differently. */
    trsp_engine::EngineVector<uint8_t> longRuleHead;
    bool hasLongRules = false;
    /* A negative rule cost can make a step cheaper than the route before
     * it; without one the search can use the monotone queue. */
    bool hasNegativeRuleCost = false;
    bool isTurnRestrictOn = false;

    /* Exact routes through via chains: taken from the module-wide setting
     * when the object is made.  When on, rules with two or more via edges
     * live in the automaton instead of the rule blocks.  Edges that begin a
     * chain have a block (maybe without rules), numbered from
     * firstChainBlock on, that holds the progress of their plain states. */
    bool exactViaChains = trsp_engine::exactViaChainsRequested();
    ViaChainAutomaton viaChains;
    std::vector<int32_t> chainBaseProgress; /* by block - firstChainBlock */
    int32_t firstChainBlock = INT32_MAX;
    /* Edges from here on are pieces of the start or end edge. */
    int32_t firstPieceEdge = INT32_MAX;

    /* The single request's search. */
    SearchState ownSearch;
};

#endif /* TRSP_GRAPH_DEFINITION_H */
