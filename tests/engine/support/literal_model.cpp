// Reference search engine: every operation is written out step by step, in
// the order the engine must perform it, with the plainest containers, so
// that a reader can check it line by line.  Ids are kept as
// 64-bit values inside the model so that virtual nodes and edges can be
// numbered above every 32-bit input id and never collide with one.
#include "literal_model.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <utility>
#include <vector>

namespace literal
{

const char *const kGaveUpMessage = "model gave up";

namespace
{

const char *const kSourceNotFound = "Source Not Found";
const char *const kDestinationNotFound = "Destination Not Found";
const char *const kPathNotFound = "Path Not Found";
const char *const kNegativeCycle = "Path contains a negative cost cycle";

// Starting value for both costs of an edge. explore records a new cost only when it is strictly
// lower, so a step that adds up to 1e15 or more stays unreached.
constexpr double kUnreached = 1e15;

// An input record widened to 64-bit ids; virtual edges are made as these.
struct ModelEdge
{
    int64_t id;
    int64_t source;
    int64_t target;
    double cost;
    double reverse_cost;
};

// One edge with the edges that may follow it. startConnectedEdges is used after a reverse
// traversal, which leaves through startNode, and endConnectedEdges after a forward one. Both hold
// positions in edgeVector, not ids.
struct GraphEdgeInfo
{
    int64_t edgeId;
    int32_t edgeIndex;
    double cost;
    double reverseCost;
    std::vector<int32_t> startConnectedEdges;
    std::vector<int32_t> endConnectedEdges;
    int64_t startNode;
    int64_t endNode;
};

// precedenceList runs backwards from the turn: a rule on edge 7 with the list {5, 3} charges cost
// when 7 is entered from 5 and 5 was entered from 3.
struct Rule
{
    double cost;
    std::vector<int64_t> precedenceList;
};

// Total cost of the best known path whose last edge is this one: endCost after a forward traversal
// (slot 0), startCost after a reverse one (slot 1).
struct CostHolder
{
    double startCost;
    double endCost;
};

// Predecessors of the edge's two traversals, indexed by slot. parentSlot gives the direction in
// which the predecessor was travelled, needed because its two directions can belong to different
// paths. A parentEdge of -1 marks the first edge of a path.
struct ParentPath
{
    int32_t parentEdge[2];
    int32_t parentSlot[2];
};

using RuleList = std::vector<std::pair<double, std::vector<int64_t>>>;
using QueueEntry = std::pair<double, std::pair<int32_t, bool>>;
using Queue = std::priority_queue<QueueEntry, std::vector<QueueEntry>, std::greater<QueueEntry>>;

bool isOpen(double cost)
{
    return cost >= 0.0;
}

// The my_dijkstra overloads run in a chain: the edge-to-edge one adds virtual nodes and edges, the
// one with rules fills ruleMap, the last searches. Virtual edges and flags stay in the object, so
// the wrappers make a new one per call.
class GraphDefinition
{
public:
    int32_t my_dijkstra(const edge *edges, uint32_t edge_count, int32_t start_edge_id, double start_part,
                        int32_t end_edge_id, double end_part, path_element **path, int32_t *path_count,
                        const char **err_msg, const RuleList &rules);
    int32_t my_dijkstra(const edge *edges, uint32_t edge_count, int64_t start_vertex, int64_t end_vertex,
                        path_element **path, int32_t *path_count, const char **err_msg,
                        const RuleList &rules);

private:
    void init();
    void construct_graph(const edge *edges, uint32_t edge_count);
    bool addEdge(const ModelEdge &e);
    void connectEdge(GraphEdgeInfo &added, GraphEdgeInfo &stored, bool atStart);
    int64_t nextVirtualNodeId();
    int64_t nextVirtualEdgeId();
    int32_t my_dijkstra(const edge *edges, uint32_t edge_count, int64_t start_vertex, int64_t end_vertex,
                        path_element **path, int32_t *path_count, const char **err_msg);
    void explore(int64_t node, const GraphEdgeInfo &current, bool forward,
                 const std::vector<int32_t> &candidates, Queue &queue);
    double getRestrictionCost(int32_t edge_index, const GraphEdgeInfo &next, bool forward) const;
    bool construct_path(int32_t edge_index, int32_t slot);
    bool get_single_cost(double total, path_element **path, int32_t *path_count);
    int32_t fail(const char **err_msg, const char *message);

    std::vector<GraphEdgeInfo> edgeVector;
    std::map<int64_t, int32_t> edgeIdToIndex;
    std::map<int64_t, std::vector<int32_t>> nodeIdToEdges;
    int64_t maxNodeId = 0;
    int64_t maxEdgeId = 0;
    int64_t startEdgeId = 0;
    int64_t endEdgeId = 0;
    double startPart = 0.0;
    double endPart = 0.0;
    bool isStartVirtual = false;
    bool isEndVirtual = false;
    bool isEdgeToEdge = false;
    std::vector<path_element> pathElements;
    std::vector<ParentPath> parent;
    std::vector<CostHolder> costs;
    std::map<int64_t, std::vector<Rule>> ruleMap;
    bool isTurnRestrictOn = false;
    bool isGraphConstructed = false;
};

// Must run before construct_graph, since addEdge raises the two maxima that are zeroed here.
void GraphDefinition::init()
{
    maxEdgeId = 0;
    maxNodeId = 0;
    isStartVirtual = false;
    isEndVirtual = false;
}

void GraphDefinition::construct_graph(const edge *edges, uint32_t edge_count)
{
    for (uint32_t i = 0; i < edge_count; ++i)
        addEdge(
            ModelEdge{edges[i].id, edges[i].source, edges[i].target, edges[i].cost, edges[i].reverse_cost});
}

// Inserts an edge and links it with the edges already stored at its two ends. A repeated id is
// ignored, so the first record counts and edgeVector may end up shorter than the input.
bool GraphDefinition::addEdge(const ModelEdge &e)
{
    if (edgeIdToIndex.count(e.id) != 0)
        return false;

    GraphEdgeInfo added;
    added.edgeId = e.id;
    added.edgeIndex = static_cast<int32_t>(edgeVector.size());
    added.cost = e.cost;
    added.reverseCost = e.reverse_cost;
    added.startNode = e.source;
    added.endNode = e.target;

    if (e.id > maxEdgeId)
        maxEdgeId = e.id;
    if (e.source > maxNodeId)
        maxNodeId = e.source;
    if (e.target > maxNodeId)
        maxNodeId = e.target;

    auto at_source = nodeIdToEdges.find(e.source);
    if (at_source != nodeIdToEdges.end())
    {
        const std::vector<int32_t> &list = at_source->second;
        for (size_t i = 0; i < list.size(); ++i)
            connectEdge(added, edgeVector[list[i]], true);
    }
    auto at_target = nodeIdToEdges.find(e.target);
    if (at_target != nodeIdToEdges.end())
    {
        const std::vector<int32_t> &list = at_target->second;
        for (size_t i = 0; i < list.size(); ++i)
            connectEdge(added, edgeVector[list[i]], false);
    }

    // Registered after the linking above, so an edge is not connected to itself and a path cannot
    // turn straight back on the edge it came by.
    nodeIdToEdges[e.source].push_back(added.edgeIndex);
    nodeIdToEdges[e.target].push_back(added.edgeIndex);
    edgeIdToIndex[e.id] = added.edgeIndex;
    edgeVector.push_back(added);
    return true;
}

// Puts each edge in the other's list for the shared node if the list's owner can arrive there: a
// reverse traversal ends at the start node, a forward one at the end node. Whether the listed edge
// is open in the needed direction is left to explore.
void GraphDefinition::connectEdge(GraphEdgeInfo &added, GraphEdgeInfo &stored, bool atStart)
{
    int64_t shared;
    if (atStart)
    {
        if (isOpen(added.reverseCost))
            added.startConnectedEdges.push_back(stored.edgeIndex);
        shared = added.startNode;
    }
    else
    {
        if (isOpen(added.cost))
            added.endConnectedEdges.push_back(stored.edgeIndex);
        shared = added.endNode;
    }

    if (stored.startNode == shared && stored.endNode == shared)
    {
        // A loop is travelled forward only, so it needs the later edges in
        // the list it is left through after that traversal as well.
        if (isOpen(stored.cost))
            stored.endConnectedEdges.push_back(added.edgeIndex);
        if (isOpen(stored.reverseCost))
            stored.startConnectedEdges.push_back(added.edgeIndex);
    }
    else if (stored.startNode == shared)
    {
        if (isOpen(stored.reverseCost))
            stored.startConnectedEdges.push_back(added.edgeIndex);
    }
    else
    {
        if (isOpen(stored.cost))
            stored.endConnectedEdges.push_back(added.edgeIndex);
    }
}

// Virtual ids start above the 32-bit range so they cannot overflow and can
// never equal an id that a rule or a request names.
int64_t GraphDefinition::nextVirtualNodeId()
{
    if (maxNodeId < std::numeric_limits<int32_t>::max())
        maxNodeId = std::numeric_limits<int32_t>::max();
    return ++maxNodeId;
}

int64_t GraphDefinition::nextVirtualEdgeId()
{
    if (maxEdgeId < std::numeric_limits<int32_t>::max())
        maxEdgeId = std::numeric_limits<int32_t>::max();
    // Not stored here: addEdge raises maxEdgeId when it inserts the edge, so the next call gives a
    // higher id.
    return maxEdgeId + 1;
}

int32_t GraphDefinition::fail(const char **err_msg, const char *message)
{
    *err_msg = message;
    parent.clear();
    costs.clear();
    return -1;
}

// Edge-to-edge search: points strictly inside an edge become virtual nodes
// joined to the edge's ends by one-way virtual edges.
int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edge_count, int32_t start_edge_id,
                                     double start_part, int32_t end_edge_id, double end_part,
                                     path_element **path, int32_t *path_count, const char **err_msg,
                                     const RuleList &rules)
{
    if (!isGraphConstructed)
    {
        init();
        construct_graph(edges, edge_count);
        isGraphConstructed = true;
    }
    isEdgeToEdge = true;

    auto start_entry = edgeIdToIndex.find(start_edge_id);
    if (start_entry == edgeIdToIndex.end())
        return fail(err_msg, kSourceNotFound);
    // A copy, not a reference: add_virtual_edge appends to edgeVector, which may move its
    // elements.
    const GraphEdgeInfo start_edge_copy = edgeVector[start_entry->second];

    startPart = start_part;
    endPart = end_part;
    startEdgeId = start_edge_id;
    endEdgeId = end_edge_id;

    uint32_t virtual_edges_added = 0;
    // The reverse cost of -1 closes the way back: a path can leave a virtual start but not return
    // to it, and enter a virtual end but not leave it.
    auto add_virtual_edge = [&](int64_t source, int64_t target, double cost) {
        addEdge(ModelEdge{nextVirtualEdgeId(), source, target, cost, -1.0});
        ++virtual_edges_added;
    };

    int64_t start_vertex;
    if (startPart == 0)
    {
        start_vertex = start_edge_copy.startNode;
    }
    else if (startPart == 1)
    {
        start_vertex = start_edge_copy.endNode;
    }
    else
    {
        // At 0.25 of an edge with cost 8 and reverse cost 4, the way to the end node costs 8 *
        // 0.75 = 6 and the way to the start node 4 * 0.25 = 1. If both directions are closed, the
        // new node gets no edge.
        isStartVirtual = true;
        start_vertex = nextVirtualNodeId();
        if (start_edge_copy.cost >= 0)
            add_virtual_edge(start_vertex, start_edge_copy.endNode, start_edge_copy.cost * (1 - startPart));
        if (start_edge_copy.reverseCost >= 0)
            add_virtual_edge(start_vertex, start_edge_copy.startNode,
                             start_edge_copy.reverseCost * startPart);
    }

    auto end_entry = edgeIdToIndex.find(end_edge_id);
    if (end_entry == edgeIdToIndex.end())
        return fail(err_msg, kDestinationNotFound);
    const GraphEdgeInfo end_edge_copy = edgeVector[end_entry->second];

    int64_t end_vertex;
    if (endPart == 0)
    {
        end_vertex = end_edge_copy.startNode;
    }
    else if (endPart == 1)
    {
        end_vertex = end_edge_copy.endNode;
    }
    else
    {
        // At 0.25 of an edge with cost 8 and reverse cost 4, arriving from the start node costs 2
        // and from the end node 3. Nothing joins a virtual start directly to a virtual end;
        // get_single_cost covers that case.
        isEndVirtual = true;
        end_vertex = nextVirtualNodeId();
        if (end_edge_copy.cost >= 0)
            add_virtual_edge(end_edge_copy.startNode, end_vertex, end_edge_copy.cost * endPart);
        if (end_edge_copy.reverseCost >= 0)
            add_virtual_edge(end_edge_copy.endNode, end_vertex, end_edge_copy.reverseCost * (1 - endPart));
    }

    // The larger count sizes the parent and cost arrays for the virtual edges. It causes no reads
    // past the end of edges, because isGraphConstructed is already set.
    return my_dijkstra(edges, edge_count + virtual_edges_added, start_vertex, end_vertex, path, path_count,
                       err_msg, rules);
}

// Rule-list overload: rebuilds the rule table, adapts it to the virtual
// start and end edges and switches rule pricing on.
int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edge_count, int64_t start_vertex,
                                     int64_t end_vertex, path_element **path, int32_t *path_count,
                                     const char **err_msg, const RuleList &rules)
{
    ruleMap.clear();
    for (const auto &entry : rules)
    {
        const double c = entry.first;
        const std::vector<int64_t> &s = entry.second;
        Rule rule;
        rule.cost = c;
        rule.precedenceList.assign(s.begin() + 1, s.end());
        ruleMap[s[0]].push_back(rule);

        // The path starts on a virtual edge, whose id no rule names, so a rule whose single
        // preceding edge is the start edge is repeated for each virtual one. With target 7 and
        // start edge 5, ruleMap[7] holds {5} plus one list per virtual edge.
        if (isStartVirtual && s.size() == 2 && s[1] == startEdgeId)
        {
            // operator[] on purpose: the look-up itself creates the entry.
            const std::vector<int32_t> virtual_starts = nodeIdToEdges[start_vertex];
            // If the start edge is closed both ways this list is empty, but the entry made by the
            // look-up now exists, so the core search passes its source check.
            for (int32_t k : virtual_starts)
                ruleMap[s[0]].push_back(Rule{c, {edgeVector[k].edgeId}});
        }
    }

    // The last step runs on a virtual edge, so the end edge's rules are copied to it. This follows
    // the loop above so that the copies include the lists just made for virtual start edges.
    if (isEndVirtual && ruleMap.count(endEdgeId) != 0)
    {
        const std::vector<Rule> copied = ruleMap[endEdgeId];
        const std::vector<int32_t> virtual_ends = nodeIdToEdges[end_vertex];
        for (int32_t k : virtual_ends)
        {
            if (ruleMap.count(edgeVector[k].edgeId) == 0)
                ruleMap[edgeVector[k].edgeId] = copied;
        }
    }

    isTurnRestrictOn = true;
    return my_dijkstra(edges, edge_count, start_vertex, end_vertex, path, path_count, err_msg);
}

// Core search over edge traversals; slot 0 travels start to end node.
int32_t GraphDefinition::my_dijkstra(const edge *edges, uint32_t edge_count, int64_t start_vertex,
                                     int64_t end_vertex, path_element **path, int32_t *path_count,
                                     const char **err_msg)
{
    if (!isGraphConstructed)
    {
        init();
        construct_graph(edges, edge_count);
        isGraphConstructed = true;
    }

    parent.assign(static_cast<size_t>(edge_count) + 1, ParentPath{{-1, -1}, {-1, -1}});
    costs.assign(static_cast<size_t>(edge_count) + 1, CostHolder{0.0, 0.0});
    pathElements.clear();
    for (size_t i = 0; i <= edge_count; ++i)
    {
        costs[i].startCost = kUnreached;
        costs[i].endCost = kUnreached;
    }

    if (nodeIdToEdges.find(start_vertex) == nodeIdToEdges.end())
        return fail(err_msg, kSourceNotFound);
    if (nodeIdToEdges.find(end_vertex) == nodeIdToEdges.end())
        return fail(err_msg, kDestinationNotFound);

    Queue queue;
    const std::vector<int32_t> start_edges = nodeIdToEdges[start_vertex];
    // Edges at the start are seeded with their plain cost. explore is not involved, so no rule is
    // charged on the first edge, not even one with an empty precedenceList.
    for (int32_t index : start_edges)
    {
        const GraphEdgeInfo &e = edgeVector[index];
        if (e.startNode == start_vertex)
        {
            if (e.cost >= 0)
            {
                costs[index].endCost = e.cost;
                parent[index].parentEdge[0] = -1;
                parent[index].parentSlot[0] = -1;
                queue.push(QueueEntry(e.cost, {index, true}));
            }
        }
        else
        {
            if (e.reverseCost >= 0)
            {
                costs[index].startCost = e.reverseCost;
                parent[index].parentEdge[1] = -1;
                parent[index].parentSlot[1] = -1;
                queue.push(QueueEntry(e.reverseCost, {index, false}));
            }
        }
    }

    bool reached = false;
    int32_t reached_edge = -1;
    int32_t reached_slot = -1;
    long pops = 0;
    while (!queue.empty())
    {
        if (++pops > kMaxQueuePops)
        {
            fail(err_msg, kGaveUpMessage);
            return kGaveUp;
        }
        // Pairs compare by cost, then edge index, then direction with false (reverse) before true,
        // which fixes the order of ties. The popped cost serves for the order alone: outdated
        // entries are not skipped, and explore reads the recorded cost instead.
        const QueueEntry top = queue.top();
        queue.pop();
        const int32_t k = top.second.first;
        const bool f = top.second.second;
        const GraphEdgeInfo &current = edgeVector[k];
        const int64_t node = f ? current.endNode : current.startNode;
        // Tested when popped, not when queued, so a cheaper arrival still in the queue goes first.
        // With equal start and end vertices the path still has to travel at least one edge.
        if (node == end_vertex)
        {
            reached = true;
            reached_edge = k;
            reached_slot = f ? 0 : 1;
            break;
        }
        explore(node, current, f, f ? current.endConnectedEdges : current.startConnectedEdges, queue);
    }

    if (!reached)
    {
        // With nothing found, the direct route along the one edge is the
        // answer whenever it exists, however long it is.
        if (isEdgeToEdge && startEdgeId == endEdgeId &&
            get_single_cost(std::numeric_limits<double>::infinity(), path, path_count))
        {
            parent.clear();
            costs.clear();
            return 0;
        }
        return fail(err_msg, kPathNotFound);
    }

    const double total = reached_slot == 0 ? costs[reached_edge].endCost : costs[reached_edge].startCost;
    if (!construct_path(reached_edge, reached_slot))
        return fail(err_msg, kNegativeCycle);
    pathElements.push_back(path_element{static_cast<int32_t>(end_vertex), -1, 0.0});

    if (isEdgeToEdge && startEdgeId == endEdgeId && get_single_cost(total, path, path_count))
    {
        parent.clear();
        costs.clear();
        return 0;
    }

    const size_t n = pathElements.size();
    path_element *result = static_cast<path_element *>(std::malloc((n + 1) * sizeof(path_element)));
    if (result == nullptr)
        std::abort();
    *path = result;
    *path_count = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i)
        result[i] = pathElements[i];
    // Virtual ids lie above the 32-bit range, so the casts in construct_path do not preserve them;
    // the first row gets -1 and the requested edge id instead.
    if (isStartVirtual)
    {
        result[0].vertex_id = -1;
        result[0].edge_id = static_cast<int32_t>(startEdgeId);
    }
    if (isEndVirtual)
    {
        *path_count = static_cast<int32_t>(n - 1);
        // The closing element names the virtual end node, so the count drops it. With three
        // travelled edges n is 4, path_count is 3, and result[2] takes the end edge's id.
        result[n - 2].edge_id = static_cast<int32_t>(endEdgeId);
    }
    parent.clear();
    costs.clear();
    return 0;
}

// Tries the step from the traversal just popped onto each candidate. There is no set of finished
// edges: a slot that was already popped is queued again when its cost falls, which negative rule
// costs can cause.
void GraphDefinition::explore(int64_t node, const GraphEdgeInfo &current, bool forward,
                              const std::vector<int32_t> &candidates, Queue &queue)
{
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const GraphEdgeInfo &next = edgeVector[candidates[i]];
        const double extra = isTurnRestrictOn ? getRestrictionCost(current.edgeIndex, next, forward) : 0.0;

        int target_slot;
        double step_cost;
        double *recorded;
        if (node == next.startNode)
        {
            target_slot = 0;
            step_cost = next.cost;
            recorded = &costs[next.edgeIndex].endCost;
        }
        else
        {
            target_slot = 1;
            step_cost = next.reverseCost;
            recorded = &costs[next.edgeIndex].startCost;
        }
        // Written as a negation so that NaN is skipped as well as negative costs.
        if (!(step_cost >= 0))
            continue;

        const double current_cost = forward ? costs[current.edgeIndex].endCost
                                            : costs[current.edgeIndex].startCost;
        // The grouping is part of the result, since floating-point sums can round differently in
        // another order. Step 3, current 10 and a rule cost of -2 give 11.
        const double new_cost = (step_cost + current_cost) + extra;
        // Strict, so of two paths with equal cost the first one recorded stays.
        if (new_cost < *recorded)
        {
            *recorded = new_cost;
            parent[next.edgeIndex].parentEdge[target_slot] = current.edgeIndex;
            parent[next.edgeIndex].parentSlot[target_slot] = forward ? 0 : 1;
            queue.push(QueueEntry(new_cost, {next.edgeIndex, target_slot == 0}));
        }
    }
}

// Sums the costs of the rules on next that fit the path ending in edge_index. With rules {5, 3} at
// 10 and {5} at 2, arriving by 3 then 5 pays 12, and by 4 then 5 pays 2.
double GraphDefinition::getRestrictionCost(int32_t edge_index, const GraphEdgeInfo &next, bool forward) const
{
    auto entry = ruleMap.find(next.edgeId);
    if (entry == ruleMap.end())
        return 0.0;

    double total = 0.0;
    for (const Rule &rule : entry->second)
    {
        bool matches = true;
        int32_t e = edge_index;
        int32_t slot = forward ? 0 : 1;
        for (size_t j = 0; j < rule.precedenceList.size(); ++j)
        {
            // Here -1 means the path has no earlier edge left, so it is too short for this rule.
            if (e == -1 || edgeVector[e].edgeId != rule.precedenceList[j])
            {
                matches = false;
                break;
            }
            // Both values are read through the old e and slot before either changes.
            const int32_t previous_edge = parent[e].parentEdge[slot];
            const int32_t previous_slot = parent[e].parentSlot[slot];
            e = previous_edge;
            slot = previous_slot;
        }
        if (matches)
            total += rule.cost;
    }
    return total;
}

// Walks the predecessors back from the end and appends the elements from
// the first edge on.  Negative restriction costs can leave the predecessor
// records in a cycle: more steps than there are slots means one was hit.
bool GraphDefinition::construct_path(int32_t edge_index, int32_t slot)
{
    std::vector<std::pair<int32_t, int32_t>> chain;
    // An edge has two slots, so a chain without a cycle has at most this many links: 6 for 3
    // edges. Needing a seventh means a slot came up twice.
    const size_t slot_count = 2 * edgeVector.size();
    int32_t k = edge_index;
    int32_t s = slot;
    for (;;)
    {
        if (chain.size() == slot_count)
            return false;
        chain.push_back({k, s});
        const int32_t p = parent[k].parentEdge[s];
        if (p == -1)
            break;
        const int32_t ps = parent[k].parentSlot[s];
        k = p;
        s = ps;
    }

    // q is the total up to the previous row. Later rows cost the difference of recorded totals, so
    // they include rule costs charged on entry: totals 4, 9 and 15 give rows 4, 5 and 6.
    double q = 0.0;
    for (size_t i = chain.size(); i-- > 0;)
    {
        const GraphEdgeInfo &e = edgeVector[chain[i].first];
        const int32_t es = chain[i].second;
        path_element element;
        element.vertex_id = static_cast<int32_t>(es == 0 ? e.startNode : e.endNode);
        element.edge_id = static_cast<int32_t>(e.edgeId);
        if (i == chain.size() - 1)
        {
            element.cost = es == 0 ? e.cost : e.reverseCost;
            q = element.cost;
        }
        else
        {
            const double t = es == 0 ? costs[e.edgeIndex].endCost : costs[e.edgeIndex].startCost;
            element.cost = t - q;
            q = t;
        }
        pathElements.push_back(element);
    }
    return true;
}

// Direct travel along the one edge both positions lie on. From 0.25 to 0.75 with cost 8 it costs
// 4; the opposite way uses the reverse cost. Equal positions take the forward branch and need that
// direction open, even though the cost is 0.
bool GraphDefinition::get_single_cost(double total, path_element **path, int32_t *path_count)
{
    const GraphEdgeInfo &e = edgeVector[edgeIdToIndex[startEdgeId]];
    bool exists;
    double direct;
    if (endPart >= startPart)
    {
        exists = e.cost >= 0;
        direct = e.cost * (endPart - startPart);
    }
    else
    {
        exists = e.reverseCost >= 0;
        direct = e.reverseCost * (startPart - endPart);
    }
    // A tie goes to the direct way. The infinite total passed after a failed search lets a finite
    // direct cost through.
    if (!exists || !(total >= direct))
        return false;

    path_element *single = static_cast<path_element *>(std::malloc(sizeof(path_element)));
    if (single == nullptr)
        std::abort();
    single[0].vertex_id = -1;
    single[0].edge_id = static_cast<int32_t>(startEdgeId);
    single[0].cost = direct;
    *path = single;
    *path_count = 1;
    return true;
}

// Target first, then the via edges up to the first negative entry or TRSP_MAX_VIA: target 7 with
// via 5, 3, -1 becomes {7, 5, 3}. The target keeps each list non-empty, which the rule overload
// relies on when it reads s[0].
RuleList buildRuleList(const restriction *restricts, int32_t restrict_count)
{
    RuleList rules;
    for (int32_t i = 0; i < restrict_count; ++i)
    {
        std::vector<int64_t> ids{restricts[i].target_id};
        for (int slot = 0; slot < TRSP_MAX_VIA; ++slot)
        {
            if (restricts[i].via[slot] < 0)
                break;
            ids.push_back(restricts[i].via[slot]);
        }
        rules.push_back({restricts[i].to_cost, ids});
    }
    return rules;
}

}  // namespace

// The two flags are ignored; whether an edge can be travelled in a direction follows from the sign
// of its costs.
int32_t trsp_node_wrapper(const edge *edges, uint32_t edge_count, const restriction *restricts,
                          int32_t restrict_count, int32_t start_vertex, int32_t end_vertex, bool /*directed*/,
                          bool /*has_reverse_cost*/, path_element **path, int32_t *path_count,
                          const char **err_msg)
{
    const RuleList rules = buildRuleList(restricts, restrict_count);
    GraphDefinition graph;
    return graph.my_dijkstra(edges, edge_count, int64_t{start_vertex}, int64_t{end_vertex}, path, path_count,
                             err_msg, rules);
}

int32_t trsp_edge_wrapper(const edge *edges, uint32_t edge_count, const restriction *restricts,
                          int32_t restrict_count, int32_t start_edge, double start_pos, int32_t end_edge,
                          double end_pos, bool /*directed*/, bool /*has_reverse_cost*/, path_element **path,
                          int32_t *path_count, const char **err_msg)
{
    const RuleList rules = buildRuleList(restricts, restrict_count);
    GraphDefinition graph;
    return graph.my_dijkstra(edges, edge_count, start_edge, start_pos, end_edge, end_pos, path, path_count,
                             err_msg, rules);
}

}  // namespace literal
