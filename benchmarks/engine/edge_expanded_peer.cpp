/*
 * Finds cheapest routes under turn rules with Boost's Dijkstra on a graph whose vertices are the
 * two directions of travel of each edge and whose arcs are the turns between them. The
 * constructors call build, which numbers the ids densely, lists the edges at each node and folds
 * the rules into arc weights. One constructor serves a single vertex pair: search must run first,
 * leaving the distances and predecessors that route walks back. The other adds a source and a
 * target terminal per node, so that costs_from can price many targets in one run.
 */
#include "edge_expanded_peer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

namespace
{

struct Arc
{
    // Cost of travelling the head's edge plus the rule charges of the turn; 0 on arcs into the
    // sink or a target terminal.
    double weight;
};

using Vertex = uint32_t;
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, Arc,
                                                 boost::no_property, Vertex, Vertex>;

/* The engine never records a cumulative cost this high, so a turn priced
 * at it (from a non-negative cost so far) is never taken. */
constexpr double kUnusableStep = 1e15;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr uint32_t kAbsent = std::numeric_limits<uint32_t>::max();

// Zero is open. A negative cost fails the test, and so does NaN, as comparing with it gives false.
bool is_open(double cost)
{
    return cost >= 0.0;
}

// Thrown by the visitors as the ordinary way to leave Dijkstra early and caught in run_dijkstra.
// Distances and predecessors lie in the caller's vectors and so survive the unwinding.
struct ReachedSink
{
};

/* Dijkstra settles the sink only when nothing cheaper is left: stop there,
 * as the engine stops at its first traversal into the end vertex. */
class StopAtSink : public boost::default_dijkstra_visitor
{
public:
    explicit StopAtSink(Vertex sink) : sink_(sink) {}
    void examine_vertex(Vertex u, const Graph &) const
    {
        if (u == sink_)
            throw ReachedSink();
    }

private:
    Vertex sink_;
};

/* Stops once every wanted vertex has been settled. */
class StopAtLastTarget : public boost::default_dijkstra_visitor
{
public:
    // Boost takes visitors by value, so the countdown lives with the caller and the copies all
    // decrement the same number through the pointer.
    StopAtLastTarget(const std::vector<uint8_t> *wanted, size_t *left) : wanted_(wanted), left_(left) {}
    void examine_vertex(Vertex u, const Graph &) const
    {
        // A vertex is examined when it leaves the queue, its distance then being final. The count
        // must start above 0, or the decrement would wrap.
        if ((*wanted_)[u] && --*left_ == 0)
            throw ReachedSink();
    }

private:
    const std::vector<uint8_t> *wanted_;
    size_t *left_;
};

/*
 * Input ids to dense numbers.  Like the engine, a direct table while the
 * ids are compact (at most four slots per id) and sorted ids searched by
 * bisection otherwise, so that the comparison is between the two graphs
 * and searches rather than between two ways of mapping ids.
 */
bool is_compact(int64_t low, int64_t high, size_t count)
{
    // The span is taken in 64 bits, so the full int32_t range does not overflow. The 1024 lets
    // small inputs use the table: 100 ids may span 4 * 100 + 1024 = 1424 slots.
    return static_cast<uint64_t>(high - low) + 1 <= 4 * static_cast<uint64_t>(count) + 1024;
}

/* Edge id to edge index; the first record of an id counts, as in the engine. */
class EdgeIds
{
public:
    /* Returns the positions of the records that count, in array order. */
    std::vector<uint32_t> assign(const edge *edges, size_t count)
    {
        std::vector<uint32_t> kept;
        if (count == 0)
            return kept;
        int32_t low = edges[0].id, high = edges[0].id;
        for (size_t i = 1; i < count; ++i)
        {
            low = std::min(low, edges[i].id);
            high = std::max(high, edges[i].id);
        }
        direct_ = is_compact(low, high, count);
        if (direct_)
        {
            base_ = low;
            table_.assign(static_cast<size_t>(static_cast<int64_t>(high) - low + 1), kAbsent);
            for (size_t i = 0; i < count; ++i)
            {
                uint32_t &slot = table_[static_cast<size_t>(static_cast<int64_t>(edges[i].id) - base_)];
                if (slot == kAbsent)
                {
                    slot = static_cast<uint32_t>(kept.size());
                    kept.push_back(static_cast<uint32_t>(i));
                }
            }
            return kept;
        }
        sorted_.resize(count);
        for (size_t i = 0; i < count; ++i)
            sorted_[i] = {edges[i].id, static_cast<uint32_t>(i)};
        // Pairs sort by id and then by position, so unique keeps the earliest record of an id.
        std::sort(sorted_.begin(), sorted_.end());
        sorted_.erase(std::unique(sorted_.begin(), sorted_.end(),
                                  [](const auto &a, const auto &b) { return a.first == b.first; }),
                      sorted_.end());
        for (const auto &entry : sorted_)
            kept.push_back(entry.second);
        // Bisection needs id order, but edge indexes must follow array order as in the table
        // branch. With ids 900000000, 5, 900000000, 7 the positions kept are 0, 1 and 3, numbered
        // 0, 1 and 2, so id 7 at position 3 becomes edge 2.
        std::sort(kept.begin(), kept.end());
        std::vector<uint32_t> index_of_position(count, kAbsent);
        for (size_t k = 0; k < kept.size(); ++k)
            index_of_position[kept[k]] = static_cast<uint32_t>(k);
        for (auto &entry : sorted_)
            entry.second = index_of_position[entry.second];
        return kept;
    }

    uint32_t find(int32_t id) const
    {
        if (direct_)
        {
            int64_t slot = static_cast<int64_t>(id) - base_;
            return (slot >= 0 && static_cast<uint64_t>(slot) < table_.size())
                ? table_[static_cast<size_t>(slot)]
                : kAbsent;
        }
        // Zero is the lowest second member, so the bound lands on this id's entry if there is one.
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(id, uint32_t{0}));
        return (it != sorted_.end() && it->first == id) ? it->second : kAbsent;
    }

private:
    bool direct_ = true;
    int32_t base_ = 0;
    std::vector<uint32_t> table_;
    std::vector<std::pair<int32_t, uint32_t>> sorted_;
};

/* Node id to dense node number; in the direct form some numbers name no node. */
class NodeIds
{
public:
    void assign(const std::vector<int32_t> &sources, const std::vector<int32_t> &targets)
    {
        // With no edges the defaults stay: the direct form with a count of 0, in which find
        // answers kAbsent for any id.
        if (sources.empty())
            return;
        auto [low_s, high_s] = std::minmax_element(sources.begin(), sources.end());
        auto [low_t, high_t] = std::minmax_element(targets.begin(), targets.end());
        int32_t low = std::min(*low_s, *low_t), high = std::max(*high_s, *high_t);
        direct_ = is_compact(low, high, 2 * sources.size());
        if (direct_)
        {
            base_ = low;
            // The count covers the whole span, gaps included: ids 10, 11 and 14 give 5 numbers. A
            // gap gets an empty adjacency row and hence no arcs.
            count_ = static_cast<uint32_t>(static_cast<int64_t>(high) - low + 1);
            return;
        }
        sorted_.reserve(2 * sources.size());
        sorted_.insert(sorted_.end(), sources.begin(), sources.end());
        sorted_.insert(sorted_.end(), targets.begin(), targets.end());
        std::sort(sorted_.begin(), sorted_.end());
        sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
        count_ = static_cast<uint32_t>(sorted_.size());
    }

    uint32_t count() const { return count_; }

    uint32_t find(int32_t id) const
    {
        if (direct_)
        {
            int64_t dense = static_cast<int64_t>(id) - base_;
            return (dense >= 0 && dense < count_) ? static_cast<uint32_t>(dense) : kAbsent;
        }
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id);
        return (it != sorted_.end() && *it == id) ? static_cast<uint32_t>(it - sorted_.begin()) : kAbsent;
    }

private:
    bool direct_ = true;
    int32_t base_ = 0;
    uint32_t count_ = 0;
    std::vector<int32_t> sorted_;
};

/* Adjacency in compressed rows: the edges at node n are items[first[n] .. first[n+1]). */
struct Rows
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> items;
};

}  // namespace

struct EdgeExpandedPeer::Impl
{
    /* Input ids by edge index, to write the route back in the engine's terms. */
    std::vector<int32_t> edge_id;
    std::vector<int32_t> source_id;
    std::vector<int32_t> target_id;
    int32_t end_vertex = 0;
    size_t unmodelled = 0;

    Graph graph;
    Vertex super_source = 0;
    Vertex sink = 0;
    // Results of the latest run, indexed by graph vertex. Empty before the first one, which route
    // reports as no rows.
    std::vector<double> distance;
    std::vector<Vertex> predecessor;
    /* Matrix form: node n's source terminal is 2m + n, its target terminal
     * 2m + nodes.count() + n. */
    bool terminals = false;
    uint32_t traversal_count = 0;
    NodeIds nodes;

    void build(const edge *edges, size_t edge_count, const restriction *restrictions,
               size_t restriction_count, int32_t start_vertex, int32_t end_vertex);
    double search();
    std::vector<double> costs_from(int32_t source, const std::vector<int32_t> &targets);
    std::vector<path_element> route() const;
};

void EdgeExpandedPeer::Impl::build(const edge *edges, size_t edge_count, const restriction *restrictions,
                                   size_t restriction_count, int32_t start_vertex, int32_t end)
{
    end_vertex = end;

    EdgeIds ids;
    std::vector<uint32_t> kept = ids.assign(edges, edge_count);
    const uint32_t m = static_cast<uint32_t>(kept.size());
    std::vector<double> cost(m), reverse_cost(m);
    edge_id.resize(m);
    source_id.resize(m);
    target_id.resize(m);
    for (uint32_t e = 0; e < m; ++e)
    {
        const edge &record = edges[kept[e]];
        edge_id[e] = record.id;
        source_id[e] = record.source;
        target_id[e] = record.target;
        cost[e] = record.cost;
        reverse_cost[e] = record.reverse_cost;
    }
    // Swapping with an empty vector gives the memory back before the larger arrays are built;
    // clear would keep the capacity.
    std::vector<uint32_t>().swap(kept);

    nodes.assign(source_id, target_id);
    traversal_count = 2 * m;
    std::vector<uint32_t> source_node(m), target_node(m);
    for (uint32_t e = 0; e < m; ++e)
    {
        source_node[e] = nodes.find(source_id[e]);
        target_node[e] = nodes.find(target_id[e]);
    }

    /* The edges at each node; a loop is listed once. */
    Rows at_node;
    at_node.first.assign(nodes.count() + 1, 0);
    for (uint32_t e = 0; e < m; ++e)
    {
        // Counts go one place ahead, so that the running sum turns them into row starts. Edges
        // 0-1, 1-2 and a loop 1-1 give 0, 1, 3, 1 and then 0, 1, 4, 5: node 1 owns items 1 to 3.
        ++at_node.first[source_node[e] + 1];
        if (target_node[e] != source_node[e])
            ++at_node.first[target_node[e] + 1];
    }
    for (uint32_t n = 0; n < nodes.count(); ++n)
        at_node.first[n + 1] += at_node.first[n];
    at_node.items.resize(at_node.first.back());
    {
        // A copy of the row starts serves as write positions, which leaves first intact.
        std::vector<uint32_t> fill(at_node.first.begin(), at_node.first.end() - 1);
        for (uint32_t e = 0; e < m; ++e)
        {
            at_node.items[fill[source_node[e]]++] = e;
            if (target_node[e] != source_node[e])
                at_node.items[fill[target_node[e]]++] = e;
        }
    }

    /* Rules: on entering an edge from any other edge, or from one given edge. */
    std::vector<double> entry_cost;
    std::vector<std::pair<uint32_t, std::pair<uint32_t, double>>> turns; /* (via, (target, cost)) */
    for (size_t r = 0; r < restriction_count; ++r)
    {
        const restriction &rule = restrictions[r];
        int vias = 0;
        // The first negative entry ends the list. The bound is tested first, so a full array is
        // not read past its end.
        while (vias < TRSP_MAX_VIA && rule.via[vias] >= 0)
            ++vias;
        uint32_t target = ids.find(rule.target_id);
        // An arc knows only the edge just left, so a longer chain cannot be priced on it. Such a
        // rule is counted even if its target names no edge.
        if (vias >= 2)
        {
            ++unmodelled;
            continue;
        }
        if (target == kAbsent)
            continue; /* names no edge: never applies */
        if (vias == 0)
        {
            // Allocated at the first rule without vias; turn_cost reads an empty vector as no
            // charge. Several rules on one target add up.
            if (entry_cost.empty())
                entry_cost.assign(m, 0.0);
            entry_cost[target] += rule.to_cost;
            continue;
        }
        uint32_t via = ids.find(rule.via[0]);
        if (via != kAbsent)
            turns.push_back({via, {target, rule.to_cost}});
    }
    std::stable_sort(turns.begin(), turns.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The same row scheme as at_node: the turns out of edge e are turns[turns_first[e] ..
    // turns_first[e + 1]).
    std::vector<uint32_t> turns_first(m + 1, 0);
    for (const auto &t : turns)
        ++turns_first[t.first + 1];
    for (uint32_t e = 0; e < m; ++e)
        turns_first[e + 1] += turns_first[e];

    // Adds the entry charge of onto to every matching turn rule, duplicates included: an entry
    // charge of 2 and two rules of 3 for the same pair give 8.
    auto turn_cost = [&](uint32_t from, uint32_t onto) {
        double extra = entry_cost.empty() ? 0.0 : entry_cost[onto];
        for (uint32_t k = turns_first[from]; k < turns_first[from + 1]; ++k)
            if (turns[k].second.first == onto)
                extra += turns[k].second.second;
        return extra;
    };

    /* Arcs, in order of their tail, as the in-place constructor wants them. */
    super_source = 2 * m;
    sink = 2 * m + 1;
    const uint32_t start_node = nodes.find(start_vertex);
    const uint32_t end_node = nodes.find(end);
    auto degree = [&at_node](uint32_t n) { return at_node.first[n + 1] - at_node.first[n]; };
    // Sizes the reservation only: both directions of an edge may turn onto the edges at the node
    // they reach, and the start onto those at its node. Closed directions make it too high, while
    // arcs into the sink or the terminals are not counted and may make the vectors grow.
    size_t arc_bound = start_node == kAbsent ? 0 : degree(start_node);
    for (uint32_t e = 0; e < m; ++e)
        arc_bound += degree(source_node[e]) + degree(target_node[e]);
    std::vector<Vertex> tails, heads;
    std::vector<Arc> weights;
    tails.reserve(arc_bound);
    heads.reserve(arc_bound);
    weights.reserve(arc_bound);
    auto add_arc = [&](Vertex tail, Vertex head, double weight) {
        tails.push_back(tail);
        heads.push_back(head);
        weights.push_back(Arc{weight});
    };
    /* Leaving node n along edge f: its slot and cost (a loop is always travelled forwards). */
    auto leave = [&](uint32_t f, uint32_t n, double *step) {
        bool forwards = source_node[f] == n;
        *step = forwards ? cost[f] : reverse_cost[f];
        // Edge 5 is vertex 10 forwards and 11 backwards, which route undoes with v / 2 and v % 2.
        return 2 * f + (forwards ? 0 : 1);
    };
    for (uint32_t e = 0; e < m; ++e)
    {
        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            if (!is_open(slot == 0 ? cost[e] : reverse_cost[e]))
                continue; /* never reached, so no way out of it either */
            const Vertex from = 2 * e + slot;
            // The node where this traversal ends, and so where the next edge must be left from.
            const uint32_t n = slot == 0 ? target_node[e] : source_node[e];
            for (uint32_t k = at_node.first[n]; k < at_node.first[n + 1]; ++k)
            {
                uint32_t f = at_node.items[k];
                // No turning back onto the edge just travelled; this also keeps a loop from being
                // repeated straight away.
                if (f == e)
                    continue;
                double step;
                Vertex to = leave(f, n, &step);
                if (!is_open(step))
                    continue;
                double extra = turn_cost(e, f);
                // A charge this high, infinity included, removes the turn from the graph instead
                // of giving it a huge weight, so an end reachable only over such turns comes out
                // as infinity.
                if (extra >= kUnusableStep)
                    continue;
                add_arc(from, to, step + extra);
            }
            // Target terminals have no arcs out and source terminals none in, so having them for
            // all nodes opens no path that skips a turn's charge.
            if (terminals)
                add_arc(from, 2 * m + nodes.count() + n, 0.0);
            else if (n == end_node)
                add_arc(from, sink, 0.0);
        }
    }
    if (terminals)
    {
        // Leaving a source terminal costs the step alone: no edge comes before it, so no rule is
        // charged, entry charges included.
        for (uint32_t n = 0; n < nodes.count(); ++n)
            for (uint32_t k = at_node.first[n]; k < at_node.first[n + 1]; ++k)
            {
                double step;
                Vertex to = leave(at_node.items[k], n, &step);
                if (is_open(step))
                    add_arc(2 * m + n, to, step);
            }
        graph = Graph(boost::construct_inplace_from_sources_and_targets, tails, heads, weights,
                      2 * m + 2 * nodes.count());
        return;
    }
    // An unknown start leaves super_source without arcs, so the sink stays at infinity. An unknown
    // end does the same, since no node number equals kAbsent.
    if (start_node != kAbsent)
    {
        for (uint32_t k = at_node.first[start_node]; k < at_node.first[start_node + 1]; ++k)
        {
            double step;
            Vertex to = leave(at_node.items[k], start_node, &step);
            if (is_open(step))
                add_arc(super_source, to, step);
        }
    }
    graph = Graph(boost::construct_inplace_from_sources_and_targets, tails, heads, weights, 2 * m + 2);
}

template <class Visitor>
void run_dijkstra(const Graph &graph, Vertex source, std::vector<double> &distance,
                  std::vector<Vertex> &predecessor, const Visitor &stop)
{
    // Boost sets the starting distance and predecessor of each vertex itself, so the vectors only
    // need the right size and can be reused between runs.
    const size_t vertices = boost::num_vertices(graph);
    distance.resize(vertices);
    predecessor.resize(vertices);
    const boost::typed_identity_property_map<Vertex> index;
    try
    {
        boost::dijkstra_shortest_paths(
            graph, source,
            boost::predecessor_map(boost::make_iterator_property_map(predecessor.begin(), index))
                .distance_map(boost::make_iterator_property_map(distance.begin(), index))
                .weight_map(boost::get(&Arc::weight, graph))
                .distance_inf(kInfinity)
                .visitor(stop));
    }
    catch (const ReachedSink &)
    {
    }
}

double EdgeExpandedPeer::Impl::search()
{
    run_dijkstra(graph, super_source, distance, predecessor, StopAtSink(sink));
    return distance[sink];
}

// Needs the graph built with terminals. Costs come back in the order of targets, with infinity for
// an unknown id or one out of reach. A node's two terminals are separate vertices, so the cost
// from a node to itself is that of the cheapest trip over at least one edge, not 0.
std::vector<double> EdgeExpandedPeer::Impl::costs_from(int32_t source, const std::vector<int32_t> &targets)
{
    std::vector<double> costs(targets.size(), kInfinity);
    const uint32_t source_node = nodes.find(source);
    if (source_node == kAbsent)
        return costs;
    std::vector<uint8_t> wanted(traversal_count + 2 * nodes.count(), 0);
    size_t left = 0;
    for (int32_t target : targets)
    {
        const uint32_t node = nodes.find(target);
        // A repeated target is counted once, as its terminal is examined once; counting it twice
        // would keep left above 0 and lose the early stop.
        if (node != kAbsent && !wanted[traversal_count + nodes.count() + node])
        {
            wanted[traversal_count + nodes.count() + node] = 1;
            ++left;
        }
    }
    if (left == 0)
        return costs;
    run_dijkstra(graph, traversal_count + source_node, distance, predecessor,
                 StopAtLastTarget(&wanted, &left));
    // After an early stop other distances may be provisional, but the wanted terminals are
    // settled. If one is out of reach, the search runs until its queue is empty and that distance
    // stays infinite.
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const uint32_t node = nodes.find(targets[i]);
        if (node != kAbsent)
            costs[i] = distance[traversal_count + nodes.count() + node];
    }
    return costs;
}

std::vector<path_element> EdgeExpandedPeer::Impl::route() const
{
    std::vector<path_element> rows;
    if (distance.empty() || !(distance[sink] < kInfinity))
        return rows;
    // Walks back from the last traversal to the first, hence the reversal below. A row's cost is
    // the difference of two totals, so it holds the step and its turn charge: totals of 2.0 and
    // 5.5 give rows of 2.0 and 3.5. The row names the node the edge is left from, which is its
    // target when travelled backwards.
    for (Vertex v = predecessor[sink]; v != super_source; v = predecessor[v])
    {
        uint32_t e = v / 2;
        bool forwards = v % 2 == 0;
        Vertex before = predecessor[v];
        double cost_before = before == super_source ? 0.0 : distance[before];
        rows.push_back({forwards ? source_id[e] : target_id[e], edge_id[e], distance[v] - cost_before});
    }
    std::reverse(rows.begin(), rows.end());
    rows.push_back({end_vertex, -1, 0.0});
    return rows;
}

EdgeExpandedPeer::EdgeExpandedPeer(const edge *edges, size_t edge_count, const restriction *restrictions,
                                   size_t restriction_count, int32_t start_vertex, int32_t end_vertex)
    : impl_(new Impl)
{
    impl_->build(edges, edge_count, restrictions, restriction_count, start_vertex, end_vertex);
}

EdgeExpandedPeer::EdgeExpandedPeer(const edge *edges, size_t edge_count, const restriction *restrictions,
                                   size_t restriction_count)
    : impl_(new Impl)
{
    // Must be set before build, which chooses the form of the graph by it. The two zeros passed as
    // vertices add no arcs in this form; they can only affect how much is reserved.
    impl_->terminals = true;
    impl_->build(edges, edge_count, restrictions, restriction_count, 0, 0);
}

EdgeExpandedPeer::~EdgeExpandedPeer() = default;

std::vector<double> EdgeExpandedPeer::costs_from(int32_t source, const std::vector<int32_t> &targets)
{
    return impl_->costs_from(source, targets);
}

double EdgeExpandedPeer::search()
{
    return impl_->search();
}

std::vector<path_element> EdgeExpandedPeer::route() const
{
    return impl_->route();
}

size_t EdgeExpandedPeer::unmodelled_rules() const
{
    return impl_->unmodelled;
}

size_t EdgeExpandedPeer::arc_count() const
{
    // Counts the arcs out of the start and into the sink or terminals as well as the turns.
    return boost::num_edges(impl_->graph);
}
