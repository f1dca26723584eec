/*
 * Builds seeded random routing requests, runs them through entry points and records the results so
 * that they can be compared and printed. makeRandomTrspCase passes one Rng through nodes, edges,
 * restrictions and the request, then half of the time adds restrictions read off a route computed
 * by the literal entry points. The run functions plant sentinels in the out-parameters before the
 * call, and collectOutcome turns what comes back into a TrspOutcome and frees the rows. All draws
 * of a case share one stream, so adding, removing or reordering a draw changes the cases that
 * existing seeds give.
 */
#include "random_trsp_case.h"

#include "engine_hooks.h"
#include "literal_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace
{

// splitmix64: tiny, fully specified, so a seed means the same case on
// every platform and library version.
class Rng
{
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    // The state advances by a fixed step and the shifts and multiplications mix only a copy of it,
    // so the sequence depends on the seed alone. Unsigned arithmetic wraps, which keeps the
    // overflow here well defined.
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n); n must be positive.
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }

    // True for 0 percent never and for 100 always; either way one draw is used up.
    bool chance(int percent) { return below(100) < percent; }

    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into [0, 1); 1.0
    // itself cannot come out.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // `from` must not be empty, because below(0) would divide by zero. The element is returned by
    // value, so the list may be a temporary.
    template <typename T>
    T pick(const std::vector<T> &from)
    {
        return from[below(static_cast<int32_t>(from.size()))];
    }

private:
    uint64_t state_;
};

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// The ids are distinct: the set rejects repeats and the loop draws on until enough are found. Each
// scheme must therefore be able to produce at least `wanted` different values, or the loop would
// not end.
std::vector<int32_t> makeNodeIds(Rng &rng, const TrspCaseSize &size)
{
    const int32_t wanted = size.minNodes + rng.below(size.maxNodes - size.minNodes + 1);
    std::set<int32_t> seen;
    std::vector<int32_t> ids;
    const int scheme = rng.below(4);
    while (static_cast<int32_t>(ids.size()) < wanted)
    {
        int32_t id;
        switch (scheme)
        {
        // Dense ids with a few holes: for 5 wanted nodes the draw covers 0 to 6, seven values.
        case 0: id = rng.below(wanted + 2); break;
        // Ids on both sides of zero: for 10 wanted nodes the draw covers -6 to 7.
        case 1: id = rng.below(wanted + 4) - 6; break;
        case 2:
            // This list has only ten values, so for more nodes than that it is the full-range draw
            // below that lets the loop finish.
            id = rng.pick(std::vector<int32_t>{2000000000, kInt32Max, kInt32Max - 1, kInt32Min, -1, 0, 1,
                                               1000000, -2000000000, 7});
            if (rng.chance(30))
                id = static_cast<int32_t>(rng.next());
            break;
        // Two clusters far apart. The upper one leaves room below the int32 maximum for well over
        // a hundred million nodes.
        default: id = rng.chance(50) ? rng.below(wanted + 2) : 2000000000 + rng.below(wanted + 2); break;
        }
        if (seen.insert(id).second)
            ids.push_back(id);
    }
    return ids;
}

// makeEdges draws the scheme once per case, so the edge ids of a case follow one pattern. Schemes
// 1 and 2 can repeat an id; the other two cannot.
int32_t makeEdgeId(Rng &rng, int scheme, int32_t index, int32_t edge_count)
{
    switch (scheme)
    {
    case 0: return index + 1;
    case 1: return rng.below(edge_count + 3);  // duplicates likely
    case 2:
        if (rng.chance(30))
            return rng.pick(std::vector<int32_t>{kInt32Max, kInt32Max - 1, kInt32Min, -1, -5, 0});
        // For 10 edges this covers -3 to 26, so some ids are negative and there are gaps.
        return rng.below(edge_count + 20) - 3;
    default: return kInt32Max - index;
    }
}

// Integers make ties; zeros, -0.0, NaN, infinity and negatives are the
// values whose handling is easiest to get subtly wrong.
double makeCost(Rng &rng)
{
    // Each test takes the rolls left over by the tests before it, so a band's share is the
    // difference of two limits: 45 to 48 gives -0.0, four cases in a hundred.
    const int roll = rng.below(100);
    if (roll < 35)
        return rng.below(5);
    if (roll < 45)
        return 0.0;
    if (roll < 49)
        return -0.0;
    // Cuts to hundredths: a unit draw of 0.1234 becomes 123.4, then 123, then 1.23.
    if (roll < 72)
        return std::floor(rng.unit() * 1000.0) / 100.0;
    if (roll < 77)
        return std::numeric_limits<double>::quiet_NaN();
    if (roll < 87)
        return rng.chance(50) ? -1.0 : -rng.unit() * 5.0;
    if (roll < 88)
        return std::numeric_limits<double>::infinity();
    if (roll < 89)
        return rng.chance(50) ? 1e15 : 1e300;  // seeds beyond the unreached mark
    if (roll < 94)
        return rng.unit() * 3.0;
    return rng.below(21);
}

double makeReverseCost(Rng &rng)
{
    // On top of the negative costs makeCost can return, so reverse directions are closed more
    // often than forward ones.
    return rng.chance(30) ? -1.0 : makeCost(rng);
}

std::vector<edge> makeEdges(Rng &rng, const std::vector<int32_t> &nodes, const TrspCaseSize &size)
{
    const int32_t count = size.minEdges + rng.below(size.maxEdges - size.minEdges + 1);
    const int id_scheme = rng.below(4);
    // Mostly neighbours in node order: longer routes than a random graph.
    const bool chain_like = rng.chance(30);
    // The node list must not be empty, since both the chain branch and the random branch draw from
    // it.
    const int32_t node_count = static_cast<int32_t>(nodes.size());
    std::vector<edge> edges;
    for (int32_t i = 0; i < count; ++i)
    {
        edge e;
        e.id = makeEdgeId(rng, id_scheme, i, count);
        if (chain_like && rng.chance(80))
        {
            const int32_t from = rng.below(node_count);
            // The clamp keeps the index in range and turns a draw of the last node into a loop:
            // with 5 nodes, from 4 gives to 4.
            const int32_t to = std::min(node_count - 1, from + 1 + rng.below(2));
            const bool swap = rng.chance(30);
            e.source = nodes[swap ? to : from];
            e.target = nodes[swap ? from : to];
        }
        else if (!edges.empty() && rng.chance(15))
        {
            // Repeats the end points of an earlier edge, in the same or the opposite direction,
            // which makes parallel edges. pick returns a copy that this reference keeps alive, so
            // the push_back below cannot leave it dangling.
            const edge &twin = rng.pick(edges);
            const bool swap = rng.chance(50);
            e.source = swap ? twin.target : twin.source;
            e.target = swap ? twin.source : twin.target;
        }
        else
        {
            e.source = rng.pick(nodes);
            e.target = rng.chance(10) ? e.source : rng.pick(nodes);
        }
        e.cost = makeCost(rng);
        e.reverse_cost = makeReverseCost(rng);
        edges.push_back(e);
    }
    return edges;
}

// An edge that shares a node with `e`, when there is one.
const edge *neighbourOf(Rng &rng, const std::vector<edge> &edges, const edge &e)
{
    // An edge taken from the list touches itself, so the result can be `e` again and a walk built
    // from these steps may repeat an edge.
    std::vector<const edge *> touching;
    for (const edge &other : edges)
    {
        if (other.source == e.source || other.source == e.target || other.target == e.source ||
            other.target == e.target)
            touching.push_back(&other);
    }
    return touching.empty() ? nullptr : rng.pick(touching);
}

double makeRestrictionCost(Rng &rng, bool allow_negative)
{
    const int roll = rng.below(100);
    if (roll < 15)
        return 0.0;
    if (roll < 55)
        return 1 + rng.below(5);
    if (roll < 70)
        return 1e15;
    if (roll < 83)
        return std::floor(rng.unit() * 400.0) / 100.0;
    if (roll < 85)
    {
        const double inf = std::numeric_limits<double>::infinity();
        // When negatives are not allowed the list holds plus infinity twice, so the number of
        // draws is the same in both cases.
        return rng.pick(
            std::vector<double>{std::numeric_limits<double>::quiet_NaN(), inf, allow_negative ? -inf : inf});
    }
    if (!allow_negative)
        return std::floor(rng.unit() * 400.0) / 100.0;
    return rng.pick(std::vector<double>{-0.5, -1.0, -0.25, -2.0});
}

// An id that no input edge has; often one just above the largest, which is
// where a naive numbering of virtual edges would put them.
int32_t makeUnknownEdgeId(Rng &rng, const std::vector<edge> &edges)
{
    // Starting from 0 means negative ids do not count. The limit of kInt32Max - 4 below keeps the
    // largest sum, largest + 4, from overflowing.
    int32_t largest = 0;
    for (const edge &e : edges)
        largest = std::max(largest, e.id);
    if (largest <= kInt32Max - 4 && rng.chance(50))
        return largest + 1 + rng.below(4);
    return 900000 + rng.below(3);
}

std::vector<restriction> makeRestrictions(Rng &rng, const std::vector<edge> &edges, const TrspCaseSize &size)
{
    std::vector<restriction> restrictions;
    // With no edges there is nothing to aim a restriction at, and the draws below need a list that
    // is not empty.
    if (edges.empty() || rng.chance(25))
        return restrictions;
    // Negative amounts can keep a search alive forever; keep them to a few
    // cases so that runaway searches stay rare.
    const bool allow_negative = rng.chance(30);
    const int32_t count = 1 + rng.below(size.maxRestrictions);
    for (int32_t r = 0; r < count; ++r)
    {
        restriction res;
        // The walk starts at this edge even when the restriction is then given an unknown target
        // id.
        const edge *target = &edges[rng.below(static_cast<int32_t>(edges.size()))];
        res.target_id = rng.chance(10) ? makeUnknownEdgeId(rng, edges) : target->id;
        res.to_cost = makeRestrictionCost(rng, allow_negative);
        // Between 0 and 5 edges; with 0 the via list is empty and every slot becomes -1.
        const int32_t via_count = rng.below(6);
        const edge *walk = target;
        for (int slot = 0; slot < TRSP_MAX_VIA; ++slot)
        {
            // Every slot is written first, so the unused ones end the list instead of holding
            // leftover values.
            res.via[slot] = -1;
            if (slot >= via_count)
                continue;
            const int roll = rng.below(100);
            // Each step looks for an edge touching the last one on the walk, so the ids tend to
            // form a connected chain leading back from the target. A random or unknown id fills
            // its slot but does not move the walk.
            const edge *next = roll < 75 ? neighbourOf(rng, edges, *walk) : nullptr;
            if (next != nullptr)
            {
                res.via[slot] = next->id;
                walk = next;
            }
            else if (roll < 90)
            {
                res.via[slot] = rng.pick(edges).id;
            }
            else
            {
                res.via[slot] = makeUnknownEdgeId(rng, edges);
            }
        }
        if (rng.chance(8))
        {
            // A gap: the list ends there although later slots hold ids.
            const int gap = rng.below(4);
            // The gap falls in slots 0 to 3 and an id is put right after it, so TRSP_MAX_VIA must
            // be at least 5. Either negative value ends the list.
            res.via[gap] = rng.chance(50) ? -1 : -7;
            res.via[gap + 1] = rng.pick(edges).id;
        }
        restrictions.push_back(res);
    }
    return restrictions;
}

// Rules on random edges seldom match the way a search goes; rules read off
// the route found without rules do, and then make it change course.
void addRestrictionsAlongRoute(Rng &rng, TrspCase &c)
{
    // Works on a copy, so the restrictions already in `c` stay and the new ones are appended to
    // them.
    TrspCase unrestricted = c;
    unrestricted.restrictions.clear();
    const TrspOutcome route = runTrspCase(unrestricted,
                                          TrspEntryPoints{&literal::trsp_node_wrapper,
                                                          &literal::trsp_edge_wrapper});
    std::vector<int32_t> ids;
    for (const path_element &row : route.rows)
    {
        if (row.edge_id != -1)
            ids.push_back(row.edge_id);
    }
    // A restriction needs a target and at least one edge before it. A failed search or a route of
    // fewer than two edges leaves the case as it was.
    if (route.rc != 0 || ids.size() < 2)
        return;
    const bool allow_negative = rng.chance(40);
    const int32_t count = 1 + rng.below(3);
    for (int32_t r = 0; r < count; ++r)
    {
        restriction res;
        // Starting at 1 guarantees that an edge comes before the target on the route.
        const int32_t target = 1 + rng.below(static_cast<int32_t>(ids.size()) - 1);
        res.target_id = ids[target];
        res.to_cost = makeRestrictionCost(rng, allow_negative);
        const int32_t via_count = 1 + rng.below(std::min(target, TRSP_MAX_VIA));
        // Via lists run backwards from the target, nearest edge first. For route edges 10, 20, 30
        // with target 30 and two vias, the slots become 20, 10 and then -1.
        for (int slot = 0; slot < TRSP_MAX_VIA; ++slot)
            res.via[slot] = slot < via_count ? ids[target - 1 - slot] : -1;
        c.restrictions.push_back(res);
    }
}

double makePosition(Rng &rng)
{
    // Seventy percent of the positions are fixed values: the two ends, the middle, a quarter,
    // negative zero and NaN. The rest are spread over [0, 1).
    const int roll = rng.below(100);
    if (roll < 20)
        return 0.0;
    if (roll < 40)
        return 1.0;
    if (roll < 55)
        return 0.5;
    if (roll < 63)
        return 0.25;
    if (roll < 66)
        return -0.0;
    if (roll < 70)
        return std::numeric_limits<double>::quiet_NaN();
    return rng.unit();
}

void makeVertexRequest(Rng &rng, const std::vector<edge> &edges, const std::vector<int32_t> &nodes,
                       TrspCase &c)
{
    // Vertices are listed once per edge end, so those with many edges are drawn more often. Nodes
    // that no edge uses can come only from the `nodes` draw below.
    std::vector<int32_t> used;
    for (const edge &e : edges)
    {
        used.push_back(e.source);
        used.push_back(e.target);
    }
    auto pick_vertex = [&]() {
        if (used.empty() || rng.chance(8))
            return rng.chance(50) ? rng.pick(nodes) : 123456789;
        return rng.pick(used);
    };
    c.start = pick_vertex();
    // Some requests deliberately start and end at the same vertex.
    c.end = rng.chance(15) ? c.start : pick_vertex();
}

void makeEdgeRequest(Rng &rng, const std::vector<edge> &edges, TrspCase &c)
{
    auto pick_edge = [&]() {
        if (edges.empty() || rng.chance(5))
            return rng.chance(50) ? 777777 : kInt32Max;
        return rng.pick(edges).id;
    };
    c.edgeMode = true;
    // In edge mode `start` and `end` hold edge ids, which is why `edgeMode` has to be set along
    // with them.
    c.start = pick_edge();
    c.end = rng.chance(25) ? c.start : pick_edge();
    c.startPos = makePosition(rng);
    c.endPos = makePosition(rng);
}

std::string formatDouble(double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INFINITY" : "-INFINITY";
    char text[40];
    // Seventeen significant digits tell any two finite doubles apart: 0.1 prints as
    // 0.10000000000000001. The longest such text is 24 characters, so the buffer is large enough.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string formatInt(int32_t v)
{
    // The smallest int32 has no literal of its own.
    return v == kInt32Min ? "INT32_MIN" : std::to_string(v);
}

}  // namespace

TrspCase makeRandomTrspCase(uint64_t seed, const TrspCaseSize &size)
{
    Rng rng(seed);
    const std::vector<int32_t> nodes = makeNodeIds(rng, size);
    TrspCase c;
    c.edges = makeEdges(rng, nodes, size);
    c.restrictions = makeRestrictions(rng, c.edges, size);
    if (rng.chance(50))
        makeVertexRequest(rng, c.edges, nodes, c);
    else
        makeEdgeRequest(rng, c.edges, c);
    // Has to come after the request is set, because the route it reads depends on the start, the
    // end and the mode.
    if (rng.chance(50))
        addRestrictionsAlongRoute(rng, c);
    return c;
}

TrspCase shuffledTrspCase(const TrspCase &c, uint64_t seed)
{
    // Mixing the seed gives this function a different stream from the one makeRandomTrspCase draws
    // for the same seed.
    Rng rng(seed ^ 0x5A1FF1EDULL);
    auto shuffle = [&rng](auto &items) {
        // Walks from the back and swaps each item with one at or before its place, so i is never 0
        // when passed to below. Lists of zero or one item use no draw.
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[static_cast<size_t>(rng.below(static_cast<int32_t>(i)))]);
    };
    // A random permutation of the ids in `used`, as a map.
    auto renaming = [&shuffle](const std::set<int32_t> &used) {
        // Pairs the sorted ids with a shuffled copy of themselves. From 3, 5, 9 and the shuffle 9,
        // 3, 5 come 3 to 9, 5 to 3 and 9 to 5, so distinct ids stay distinct and edges sharing an
        // id still share one.
        std::vector<int32_t> from(used.begin(), used.end()), to = from;
        shuffle(to);
        std::map<int32_t, int32_t> rename;
        for (size_t i = 0; i < from.size(); ++i)
            rename[from[i]] = to[i];
        return rename;
    };
    std::set<int32_t> vertices, edge_ids;
    for (const edge &e : c.edges)
    {
        vertices.insert(e.source);
        vertices.insert(e.target);
        edge_ids.insert(e.id);
    }
    const std::map<int32_t, int32_t> vertex = renaming(vertices), edge_id = renaming(edge_ids);
    // An id outside the map is kept. The new names come from the same set as the old ones, so a
    // kept id cannot collide with a renamed one.
    auto renamed = [](const std::map<int32_t, int32_t> &rename, int32_t id) {
        auto it = rename.find(id);
        return it == rename.end() ? id : it->second;
    };

    TrspCase s = c;
    shuffle(s.edges);
    for (edge &e : s.edges)
    {
        e.id = renamed(edge_id, e.id);
        e.source = renamed(vertex, e.source);
        e.target = renamed(vertex, e.target);
    }
    for (restriction &r : s.restrictions)
    {
        r.target_id = renamed(edge_id, r.target_id);
        // A negative slot ends the list and must stay negative. Edges may have negative ids too,
        // so looking up -1 here could turn the end of a list into an edge id.
        for (int32_t &via : r.via)
            via = via < 0 ? via : renamed(edge_id, via);
    }
    // The request names edges in edge mode and vertices otherwise, so it has to follow the
    // matching map.
    const std::map<int32_t, int32_t> &request = c.edgeMode ? edge_id : vertex;
    s.start = renamed(request, c.start);
    s.end = renamed(request, c.end);
    return s;
}

AlwaysRenumber::AlwaysRenumber()
{
    trsp_engine::localityPolicy = trsp_engine::LocalityPolicy::Always;
}

AlwaysRenumber::~AlwaysRenumber()
{
    // Sets the fixed default instead of a saved value, so the end of an inner scope also ends the
    // effect of an outer one.
    trsp_engine::localityPolicy = trsp_engine::LocalityPolicy::WhenScattered;
}

std::string describeTrspCase(const TrspCase &c)
{
    std::string out = "edges (id, source, target, cost, reverse_cost):\n";
    for (const edge &e : c.edges)
        out += "  {" + formatInt(e.id) + ", " + formatInt(e.source) + ", " + formatInt(e.target) + ", " +
            formatDouble(e.cost) + ", " + formatDouble(e.reverse_cost) + "},\n";
    out += "restrictions (target_id, to_cost, via):\n";
    for (const restriction &r : c.restrictions)
    {
        out += "  {" + formatInt(r.target_id) + ", " + formatDouble(r.to_cost) + ", {";
        // Prints all slots, including ids that stand after a gap.
        for (int slot = 0; slot < TRSP_MAX_VIA; ++slot)
            out += (slot ? ", " : "") + formatInt(r.via[slot]);
        out += "}},\n";
    }
    if (c.edgeMode)
        out += "edge request: start edge " + formatInt(c.start) + " at " + formatDouble(c.startPos) +
            ", end edge " + formatInt(c.end) + " at " + formatDouble(c.endPos) + "\n";
    else
        out += "vertex request: " + formatInt(c.start) + " -> " + formatInt(c.end) + "\n";
    return out;
}

namespace
{
// Only the address matters: a path still pointing here was not written by the call. The count is
// negative so that it cannot pass for a real row count.
path_element sentinelRow;
constexpr int32_t kSentinelCount = -12345;

/* What a call handed back through path and path_count, which start as the
 * sentinels; messageUntouched tells whether the message out-parameter (if
 * the call has one) kept its sentinel. */
TrspOutcome collectOutcome(int32_t rc, path_element *path, int32_t path_count, bool messageUntouched,
                           const char *message)
{
    TrspOutcome o;
    o.rc = rc;
    if (o.rc == 0)
    {
        o.untouchedKept = messageUntouched;
        // Copies the rows before the array is released. A null path, a negative count or an
        // untouched path gives an outcome without rows.
        if (path != &sentinelRow && path != nullptr && path_count >= 0)
            o.rows.assign(path, path + path_count);
        // A successful call hands over an array that is released with free. The sentinel is a
        // static object and must not reach it; free accepts null.
        if (path != &sentinelRow)
            std::free(path);
    }
    else
    {
        // On failure both the path and the count must still be the sentinels. Nothing is freed on
        // this branch.
        o.untouchedKept = path == &sentinelRow && path_count == kSentinelCount;
        o.message = message == nullptr ? "(null)" : message;
    }
    return o;
}
}  // namespace

TrspOutcome runTrspCase(const TrspCase &c, const TrspEntryPoints &entry)
{
    static const char sentinel_message[] = "(not written)";
    path_element *path = &sentinelRow;
    int32_t path_count = kSentinelCount;
    const char *message = sentinel_message;

    // No restrictions are passed as a null pointer with count 0.
    const restriction *restricts = c.restrictions.empty() ? nullptr : c.restrictions.data();
    const int32_t restrict_count = static_cast<int32_t>(c.restrictions.size());
    const uint32_t edge_count = static_cast<uint32_t>(c.edges.size());
    int32_t rc;
    if (c.edgeMode)
        rc = entry.edge(c.edges.data(), edge_count, restricts, restrict_count, c.start, c.startPos, c.end,
                        c.endPos, true, true, &path, &path_count, &message);
    else
        rc = entry.node(c.edges.data(), edge_count, restricts, restrict_count, c.start, c.end, true, true,
                        &path, &path_count, &message);
    // Compares the message by address, not by text, so even a call that writes an equal string
    // counts as having written. A failure that sets no message is reported with the sentinel's
    // text.
    return collectOutcome(rc, path, path_count, message == sentinel_message, message);
}

bool sameTrspOutcome(const TrspOutcome &a, const TrspOutcome &b)
{
    if (a.rc != b.rc || a.message != b.message || a.rows.size() != b.rows.size() ||
        a.untouchedKept != b.untouchedKept)
        return false;
    for (size_t i = 0; i < a.rows.size(); ++i)
    {
        // Comparing bytes makes a NaN equal to a NaN with the same bits and tells 0.0 from -0.0;
        // == would do the opposite in both cases.
        if (a.rows[i].vertex_id != b.rows[i].vertex_id || a.rows[i].edge_id != b.rows[i].edge_id ||
            std::memcmp(&a.rows[i].cost, &b.rows[i].cost, sizeof(double)) != 0)
            return false;
    }
    return true;
}

std::string describeTrspOutcome(const TrspOutcome &o)
{
    std::string out = "rc " + std::to_string(o.rc);
    if (o.rc != 0)
        out += " \"" + o.message + "\"";
    if (!o.untouchedKept)
        out += " (wrote an out-parameter it must leave alone)";
    out += o.rows.empty() ? "" : ", rows:";
    for (const path_element &row : o.rows)
        out += " (" + formatInt(row.vertex_id) + ", " + formatInt(row.edge_id) + ", " +
            formatDouble(row.cost) + ")";
    return out;
}

namespace
{
// The interrupt check takes no argument, so its budget and counter live at file scope, and two
// budgeted runs must not overlap.
int pollBudget = 0;
int pollsSeen = 0;

bool pollBudgetSpent()
{
    // With a budget of 2 the first two polls return false and the third returns true; a budget of
    // 0 stops at the first poll.
    return ++pollsSeen > pollBudget;
}
}  // namespace

TrspOutcome runEngineWithPollBudget(const TrspCase &c, int polls, trsp_call call)
{
    pollBudget = polls;
    pollsSeen = 0;
    // `call` is the function's own copy, so the caller's interrupt check is replaced for this run
    // only.
    call.interrupt_check = &pollBudgetSpent;
    path_element *path = &sentinelRow;
    int32_t path_count = kSentinelCount;
    const restriction *restricts = c.restrictions.empty() ? nullptr : c.restrictions.data();
    const int32_t restrict_count = static_cast<int32_t>(c.restrictions.size());
    const uint32_t edge_count = static_cast<uint32_t>(c.edges.size());
    const trsp_status status = c.edgeMode
        ? trsp_route_edges(&call, c.edges.data(), edge_count, restricts, restrict_count, c.start, c.startPos,
                           c.end, c.endPos, &path, &path_count)
        : trsp_route_vertices(&call, c.edges.data(), edge_count, restricts, restrict_count, c.start, c.end,
                              &path, &path_count);
    // These calls have no message out-parameter, so it counts as untouched, and the text is looked
    // up from the status instead.
    return collectOutcome(status == TRSP_OK ? 0 : -1, path, path_count, true, trsp_status_message(status));
}

uint64_t envOr(const char *name, uint64_t fallback)
{
    const char *text = std::getenv(name);
    // An empty value counts as unset. Base 0 reads 0x10 as 16 and 010 as 8, and text that does not
    // start with a number gives 0.
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

TrspCase vertexRequest(std::vector<edge> edges, std::vector<restriction> rules, int32_t start, int32_t end)
{
    TrspCase r;
    r.edges = std::move(edges);
    r.restrictions = std::move(rules);
    r.start = start;
    r.end = end;
    return r;
}

TrspCase edgeRequest(std::vector<edge> edges, std::vector<restriction> rules, int32_t startEdge,
                     double startPos, int32_t endEdge, double endPos)
{
    // Start and end share their fields between the modes, so the edge ids can go through
    // vertexRequest before the mode is switched.
    TrspCase r = vertexRequest(std::move(edges), std::move(rules), startEdge, endEdge);
    r.edgeMode = true;
    r.startPos = startPos;
    r.endPos = endPos;
    return r;
}
