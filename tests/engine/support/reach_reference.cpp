/*
 * Computes which edges and vertices lie within a cost budget of each start, by a plain search that
 * favours directness over speed. Network turns the edge table into directed traversals, and
 * reachFrom adds partial ones for a start inside an edge. leastCosts then searches over states
 * made of a traversal and the edges before it, because rulePrice depends on that history.
 * referenceReach runs this once per start and either lists all answers or gives each row and
 * vertex to its cheapest start. sortReach puts an answer into a fixed order for comparison.
 */
#include "reach_reference.h"

#include <algorithm>
#include <map>
#include <queue>
#include <tuple>

namespace
{
// Totals at or above this count as not reached, so the search drops them.
constexpr double kNever = 1e15;

bool open(double cost)
{
    // Negative costs and NaN close a direction, since NaN fails the comparison; 0.0 and -0.0 leave
    // it open.
    return cost >= 0;
}

struct Traversal
{
    int32_t edgeId;
    bool forward;  // towards the edge's target
    int64_t from;  // a vertex id, or kPoint for a start part
    int64_t to;
    double cost;
    bool part;
};

// Lies outside the int32 range, so it cannot equal a vertex id.
constexpr int64_t kPoint = int64_t(1) << 40;

struct Network
{
    std::vector<edge> stored;  // first record of each id
    std::vector<Traversal> whole;
    // Maps a vertex to the indexes in `whole` of the traversals that leave it.
    std::multimap<int64_t, size_t> leaving;

    explicit Network(const std::vector<edge> &edges)
    {
        std::map<int32_t, bool> seen;
        for (const edge &e : edges)
            if (seen.emplace(e.id, true).second)
                stored.push_back(e);
        for (const edge &e : stored)
        {
            if (open(e.cost))
                add({e.id, true, e.source, e.target, e.cost, false});
            // A loop gets no backward traversal, as both directions would join the vertex to
            // itself. Any other edge open both ways gives two: edge 5 from 1 to 2 yields 1 to 2 at
            // cost and 2 to 1 at reverse_cost.
            if (open(e.reverse_cost) && e.source != e.target)
                add({e.id, false, e.target, e.source, e.reverse_cost, false});
        }
    }
    void add(const Traversal &t)
    {
        // The index is taken before the push, when the size is still the position the new
        // traversal will get.
        leaving.emplace(t.from, whole.size());
        whole.push_back(t);
    }
    const edge *byId(int32_t id) const
    {
        for (const edge &e : stored)
            if (e.id == id)
                return &e;
        return nullptr;
    }
    bool hasVertex(int32_t v) const
    {
        for (const edge &e : stored)
            if (e.source == v || e.target == v)
                return true;
        return false;
    }
};

// A search state: a traversal and the edges before it, nearest first.
struct State
{
    size_t traversal;
    std::vector<int32_t> before;
    bool operator<(const State &o) const
    {
        return std::tie(traversal, before) < std::tie(o.traversal, o.before);
    }
};

double rulePrice(const std::vector<restriction> &rules, const Traversal &next,
                 const std::vector<int32_t> &history)
{
    // All matching rules add up. A rule with no via edges matches whenever its target is entered,
    // and one that looks back further than the history does not match: via 7, 4 fits the history
    // 7, 4, 9 but not 7 alone.
    double total = 0.0;
    for (const restriction &r : rules)
    {
        if (r.target_id != next.edgeId)
            continue;
        bool matches = true;
        size_t j = 0;
        for (; j < TRSP_MAX_VIA && r.via[j] >= 0; ++j)
            if (j >= history.size() || history[j] != r.via[j])
                matches = false;
        if (matches)
            total += r.to_cost;
    }
    return total;
}

// The least end cost of every traversal (by index into `all`) from one
// start; parts of the start edge are appended to `all`.
// The edges a rule can look back at.
size_t longestVia(const std::vector<restriction> &rules)
{
    size_t longest = 0;
    for (const restriction &r : rules)
    {
        size_t n = 0;
        while (n < TRSP_MAX_VIA && r.via[n] >= 0)
            ++n;
        longest = std::max(longest, n);
    }
    return longest;
}

// The least end cost of every traversal (by index into `all`) from one
// start, for the traversals whose route stays within the budget before
// them: states above the budget are not expanded.
std::map<size_t, double> leastCosts(const Network &network, const std::vector<restriction> &rules,
                                    const std::vector<Traversal> &all, const std::vector<size_t> &seeds,
                                    double budget)
{
    // No rule looks back further than this, so routes that agree on that many last edges are
    // merged into one state. This keeps the number of states finite.
    const size_t history = longestVia(rules);
    std::map<State, double> best;
    using Entry = std::pair<double, State>;
    // priority_queue puts the largest element on top, so the comparison is reversed to get the
    // cheapest first.
    auto later = [](const Entry &a, const Entry &b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> queue(later);
    for (size_t s : seeds)
    {
        const State state{s, {}};
        // A first traversal pays only its own cost; rules are priced from the second one on.
        if (all[s].cost < kNever && (!best.count(state) || all[s].cost < best[state]))
        {
            best[state] = all[s].cost;
            queue.push({all[s].cost, state});
        }
    }
    std::map<size_t, double> least;
    while (!queue.empty())
    {
        const auto [cost, state] = queue.top();
        queue.pop();
        // A state that was improved after being queued leaves its old entry behind, and this skips
        // it.
        if (cost > best[state])
            continue;
        auto it = least.find(state.traversal);
        // Several histories can end in the same traversal, and negative rule costs can make a
        // later one cheaper, so the first cost found is not final.
        if (it == least.end() || cost < it->second)
            least[state.traversal] = cost;
        // The state is recorded above before being cut off here, which is how traversals only
        // partly inside the budget get into the result.
        if (cost > budget)
            continue;
        const Traversal left = all[state.traversal];
        std::vector<int32_t> before = state.before;
        before.insert(before.begin(), left.edgeId);
        if (before.size() > history)
            before.resize(history);
        auto range = network.leaving.equal_range(left.to);
        for (auto k = range.first; k != range.second; ++k)
        {
            const Traversal &next = all[k->second];
            // A route may not turn back onto the edge it has just travelled. After a start part it
            // may, since that covered only a piece of the edge.
            if (next.edgeId == left.edgeId && !left.part)
                continue;
            std::vector<int32_t> seen = state.before;
            seen.insert(seen.begin(), left.edgeId);
            const double reached = (next.cost + cost) + rulePrice(rules, next, seen);
            // Written as a negated test so that a NaN total, from a NaN rule cost for example, is
            // dropped too.
            if (!(reached < kNever))
                continue;
            const State to{k->second, before};
            auto found = best.find(to);
            if (found == best.end() || reached < found->second)
            {
                best[to] = reached;
                queue.push({reached, to});
            }
        }
    }
    return least;
}

// Rows are told apart by edge, direction and whether they are a start
// part, and a start part also by its start (two starts' parts of one edge
// are two traversals).
using RowKey = std::pair<int64_t, int32_t>;

struct StartAnswer
{
    std::map<RowKey, trsp_reach_row> rows;
    std::map<int32_t, double> vertices;
};

StartAnswer reachFrom(const ReachCase &c, const Network &network, const trsp_reach_start &start,
                      int32_t index)
{
    // A copy of the whole traversals comes first, so the indexes in `leaving` stay valid, and the
    // start parts are appended behind them.
    std::vector<Traversal> all = network.whole;
    std::vector<size_t> seeds;
    int64_t startVertex = -1;
    if (!c.points)
        startVertex = start.id;
    else
    {
        // With points, the start id must belong to a stored edge, because the pointer is used
        // directly.
        const edge *s = network.byId(start.id);
        const double p = start.position;
        if (p == 0.0)
            startVertex = s->source;
        else if (p == 1.0)
            startVertex = s->target;
        else
        {
            if (open(s->cost))
            {
                seeds.push_back(all.size());
                // Each part costs its share of the edge. At position 0.25, cost 10 gives 7.5 to
                // the target and reverse_cost 8 gives 2 to the source.
                all.push_back({s->id, true, kPoint, s->target, s->cost * (1 - p), true});
            }
            if (open(s->reverse_cost))
            {
                seeds.push_back(all.size());
                all.push_back({s->id, false, kPoint, s->source, s->reverse_cost * p, true});
            }
        }
    }
    if (startVertex >= 0)
    {
        auto range = network.leaving.equal_range(startVertex);
        for (auto k = range.first; k != range.second; ++k)
            seeds.push_back(k->second);
    }
    const std::map<size_t, double> least = leastCosts(network, c.restrictions, all, seeds, c.budget);

    StartAnswer answer;
    if (startVertex >= 0)
        answer.vertices[static_cast<int32_t>(startVertex)] = 0.0;
    for (const auto &[t, end] : least)
    {
        const Traversal &traversal = all[t];
        const double begin = end - traversal.cost;
        // The second test keeps a free traversal that begins and ends exactly at the budget.
        if (!(begin < c.budget || end <= c.budget))
            continue;
        // With budget 5, end 7 and cost 4 the traversal begins at 3 and is covered by (5 - 3) / 4
        // = 0.5. Here the end lies above the budget and the beginning below it, so the cost is not
        // zero.
        const double fraction = end <= c.budget
            ? 1.0
            : std::min(1.0, std::max(0.0, (c.budget - begin) / traversal.cost));
        const int32_t from = traversal.part ? -1 : static_cast<int32_t>(traversal.from);
        // Packs the edge id with two flag bits, widened first so that large ids do not overflow:
        // edge 5 gives 21 for whole and forward, 22 for a backward part.
        const RowKey key{int64_t{traversal.edgeId} * 4 + (traversal.forward ? 1 : 0) +
                             (traversal.part ? 2 : 0),
                         traversal.part ? index : -1};
        answer.rows[key] = trsp_reach_row{index, traversal.edgeId, traversal.forward, from, begin,
                                          end,   fraction};
        // The far vertex counts as reached only if the whole traversal fits the budget, and it
        // keeps its lowest cost.
        if (end <= c.budget)
        {
            const int32_t to = static_cast<int32_t>(traversal.to);
            auto v = answer.vertices.find(to);
            if (v == answer.vertices.end() || end < v->second)
                answer.vertices[to] = end;
        }
    }
    return answer;
}
}  // namespace

ReachAnswer referenceReach(const ReachCase &c, bool serviceAreas)
{
    const Network network(c.edges);
    ReachAnswer answer;
    std::map<RowKey, trsp_reach_row> rowOwner;
    std::map<int32_t, trsp_reach_vertex> vertexOwner;
    for (size_t k = 0; k < c.starts.size(); ++k)
    {
        const int32_t start = static_cast<int32_t>(k);
        const StartAnswer one = reachFrom(c, network, c.starts[k], start);
        for (const auto &[key, row] : one.rows)
        {
            if (!serviceAreas)
                answer.rows.push_back(row);
            else
            {
                auto it = rowOwner.find(key);
                // The strict comparison leaves a tie with the start that comes first in the list.
                if (it == rowOwner.end() || row.end_cost < it->second.end_cost)
                    rowOwner[key] = row;
            }
        }
        for (const auto &[vertex, cost] : one.vertices)
        {
            const trsp_reach_vertex tagged{start, vertex, cost};
            if (!serviceAreas)
                answer.vertices.push_back(tagged);
            else
            {
                auto it = vertexOwner.find(vertex);
                if (it == vertexOwner.end() || cost < it->second.cost)
                    vertexOwner[vertex] = tagged;
            }
        }
    }
    // Both maps are empty unless service areas were asked for, so these loops add nothing to a
    // plain answer.
    for (const auto &[key, row] : rowOwner)
        answer.rows.push_back(row);
    for (const auto &[vertex, v] : vertexOwner)
        answer.vertices.push_back(v);
    return answer;
}

void sortReach(ReachAnswer &answer)
{
    // Costs are not part of the order, so two answers that differ only in a cost still line up row
    // by row. start_vertex separates a start part, which has -1, from a whole traversal of the
    // same edge and direction.
    std::sort(answer.rows.begin(), answer.rows.end(), [](const trsp_reach_row &a, const trsp_reach_row &b) {
        return std::make_tuple(a.start, a.edge_id, a.forward, a.start_vertex) <
            std::make_tuple(b.start, b.edge_id, b.forward, b.start_vertex);
    });
    std::sort(answer.vertices.begin(), answer.vertices.end(),
              [](const trsp_reach_vertex &a, const trsp_reach_vertex &b) {
                  return std::make_pair(a.start, a.vertex_id) < std::make_pair(b.start, b.vertex_id);
              });
}
