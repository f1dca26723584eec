#include "route_case_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace
{
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// mt19937_64 is specified to the bit; the draws below avoid the standard
// distributions, whose results differ between libraries.
class Draw
{
public:
    explicit Draw(uint64_t seed) : engine_(seed) {}

    int32_t below(int32_t n) { return static_cast<int32_t>(engine_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    template <class T>
    T pick(const std::vector<T> &from)
    {
        return from[static_cast<size_t>(below(static_cast<int32_t>(from.size())))];
    }

private:
    std::mt19937_64 engine_;
};

// Medium-sized requests put many equal costs in the queue at once.
std::vector<int32_t> makeNodes(Draw &draw, bool medium)
{
    const int32_t wanted = medium ? 10 + draw.below(16) : 1 + draw.below(9);
    const int scheme = draw.below(3);
    std::set<int32_t> seen;
    std::vector<int32_t> nodes;
    while (static_cast<int32_t>(nodes.size()) < wanted)
    {
        int32_t id = 0;
        switch (scheme)
        {
        case 0: id = draw.below(wanted + 2); break;
        case 1: id = draw.below(wanted + 4) - 4; break;
        default:
            id = draw.chance(70) ? draw.pick(std::vector<int32_t>{kIntMax, kIntMin, -1, 0, 1, 2000000000})
                                 : draw.below(wanted + 2);
            break;
        }
        if (seen.insert(id).second)
            nodes.push_back(id);
    }
    return nodes;
}

int32_t makeEdgeId(Draw &draw, int scheme, int32_t index, int32_t count)
{
    switch (scheme)
    {
    case 0: return index + 1;
    case 1: return draw.below(count + 2);  // duplicates likely
    case 2: return kIntMax - index;        // where virtual ids would overflow
    default: return draw.pick(std::vector<int32_t>{kIntMin, -1, 0, 3, kIntMax - 1, kIntMax});
    }
}

// Integers tie; a direction closes with a negative cost or NaN; costs in
// metres make shares along one edge above 1000.  Costs stay far below
// 1e15, which the search treats as never reached.
double makeCost(Draw &draw)
{
    const int roll = draw.below(100);
    if (roll < 3)
        return 1000 + draw.below(5000);
    if (roll < 35)
        return draw.below(5);
    if (roll < 45)
        return 0.0;
    if (roll < 48)
        return -0.0;
    if (roll < 68)
        return std::floor(draw.unit() * 1000.0) / 100.0;
    if (roll < 75)
        return draw.below(21);
    if (roll < 85)
        return draw.chance(50) ? -1.0 : -draw.unit() * 5.0;
    if (roll < 90)
        return kNaN;
    return draw.unit() * 3.0;
}

// With chainLike, mostly neighbours in node order: longer routes than in
// a random graph.
std::vector<edge> makeEdges(Draw &draw, const std::vector<int32_t> &nodes, bool chainLike, bool medium)
{
    const int32_t count = medium ? 20 + draw.below(41) : draw.chance(5) ? draw.below(3) : 3 + draw.below(14);
    const int idScheme = draw.below(4);
    std::vector<edge> edges;
    for (int32_t i = 0; i < count; ++i)
    {
        edge e{};
        e.id = makeEdgeId(draw, idScheme, i, count);
        if (!edges.empty() && draw.chance(15))
        {
            const edge twin = draw.pick(edges);
            const bool swap = draw.chance(50);
            e.source = swap ? twin.target : twin.source;
            e.target = swap ? twin.source : twin.target;
        }
        else if (chainLike && nodes.size() > 1 && draw.chance(80))
        {
            const int32_t last = static_cast<int32_t>(nodes.size()) - 1;
            const int32_t from = draw.below(last);
            const int32_t to = std::min(last, from + 1 + draw.below(2));
            const bool swap = draw.chance(30);
            e.source = nodes[static_cast<size_t>(swap ? to : from)];
            e.target = nodes[static_cast<size_t>(swap ? from : to)];
        }
        else
        {
            e.source = draw.pick(nodes);
            e.target = draw.chance(10) ? e.source : draw.pick(nodes);
        }
        e.cost = makeCost(draw);
        e.reverse_cost = draw.chance(30) ? -1.0 : makeCost(draw);
        edges.push_back(e);
    }
    return edges;
}

double makeRuleCost(Draw &draw, bool allowNegative)
{
    const int roll = draw.below(100);
    if (roll < 15)
        return 0.0;
    if (roll < 50)
        return 1 + draw.below(5);
    if (roll < 65)
        return 1e15;  // the usual way to forbid a turn
    if (roll < 67)
        return draw.chance(50) ? 2e15 : kInf;
    if (roll < 69)
        return kNaN;
    if (allowNegative && roll < 84)
        return draw.pick(std::vector<double>{-0.5, -1.0, -0.25, -2.0});
    return std::floor(draw.unit() * 400.0) / 100.0;
}

// An id no input edge has, often the one just above the largest, which is
// the id a naive numbering of part edges would give them.
int32_t makeUnknownEdgeId(Draw &draw, const std::vector<edge> &edges)
{
    int32_t largest = 0;
    for (const edge &e : edges)
        largest = std::max(largest, e.id);
    if (largest < kIntMax - 2 && draw.chance(60))
        return largest + 1 + draw.below(2);
    return 900000;
}

template <class Wanted>
const edge *pickWhere(Draw &draw, const std::vector<edge> &edges, Wanted wanted)
{
    std::vector<const edge *> found;
    for (const edge &e : edges)
        if (wanted(e))
            found.push_back(&e);
    return found.empty() ? nullptr : draw.pick(found);
}

bool touches(const edge &e, int32_t node)
{
    return e.source == node || e.target == node;
}

const edge *neighbourOf(Draw &draw, const std::vector<edge> &edges, const edge &e)
{
    return pickWhere(draw, edges,
                     [&](const edge &other) { return touches(other, e.source) || touches(other, e.target); });
}

int32_t maxVia(RuleReach reach)
{
    return reach == RuleReach::OneEdge ? 1 : TRSP_MAX_VIA;
}

restriction emptyRestriction(int32_t target, double cost)
{
    restriction r{};
    r.target_id = target;
    r.to_cost = cost;
    std::fill(r.via, r.via + TRSP_MAX_VIA, -1);
    return r;
}

void addRandomRules(Draw &draw, TrspCase &request, RuleReach reach, bool allowNegative)
{
    const std::vector<edge> &edges = request.edges;
    if (edges.empty() || draw.chance(30))
        return;
    const int32_t count = 1 + draw.below(5);
    for (int32_t n = 0; n < count; ++n)
    {
        const edge *walk = &edges[static_cast<size_t>(draw.below(static_cast<int32_t>(edges.size())))];
        restriction r = emptyRestriction(draw.chance(10) ? makeUnknownEdgeId(draw, edges) : walk->id,
                                         makeRuleCost(draw, allowNegative));
        const int32_t viaCount = draw.below(maxVia(reach) + 1);
        for (int32_t slot = 0; slot < viaCount; ++slot)
        {
            const int roll = draw.below(100);
            const edge *next = roll < 75 ? neighbourOf(draw, edges, *walk) : nullptr;
            if (next != nullptr)
                walk = next;
            r.via[slot] = next ? next->id : roll < 90 ? draw.pick(edges).id : makeUnknownEdgeId(draw, edges);
            // Ids are read until the first negative one.
            if (r.via[slot] < 0)
                break;
        }
        if (draw.chance(8))
        {
            // The list ends at the gap although a later slot holds an id.
            const int32_t gap = draw.below(std::min(viaCount, TRSP_MAX_VIA - 2) + 1);
            r.via[gap] = draw.chance(50) ? -1 : -7;
            r.via[gap + 1] = draw.pick(edges).id;
        }
        request.restrictions.push_back(r);
    }
}

// Rules on random edges seldom meet the route the search takes; rules on
// the steps of the cheapest unrestricted route do, and turn it elsewhere.
void addRulesAlongRoute(Draw &draw, TrspCase &request, RuleReach reach, bool allowNegative)
{
    TrspCase unrestricted = request;
    unrestricted.restrictions.clear();
    const RouteModel model(unrestricted);
    const ExactAnswer answer = exactOptimum(model);
    const int32_t steps = static_cast<int32_t>(answer.route.size());
    if (steps < 2)
        return;
    auto idAt = [&](int32_t i) { return model.traversals()[answer.route[static_cast<size_t>(i)]].edgeId; };
    const int32_t count = 1 + draw.below(3);
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t target = 1 + draw.below(steps - 1);
        restriction r = emptyRestriction(idAt(target), makeRuleCost(draw, allowNegative));
        const int32_t viaCount = draw.below(std::min(target, maxVia(reach)) + 1);
        for (int32_t slot = 0; slot < viaCount && idAt(target - 1 - slot) >= 0; ++slot)
            r.via[slot] = idAt(target - 1 - slot);
        request.restrictions.push_back(r);
    }
}

// Chains on the steps of a route: a chain of 2-5 via edges onto a step,
// often with a nested one (a shorter chain inside it) or an overlapping one
// (shifted by a step), and often starting at the first step or ending at
// the last, which in an edge request are the start and end edges.
void addChainsAlongRoute(Draw &draw, TrspCase &request, const std::vector<int32_t> &route)
{
    const int32_t steps = static_cast<int32_t>(route.size());
    if (steps < 3)
        return;
    auto chainRule = [&](int32_t first, int32_t target) {
        restriction r = emptyRestriction(route[static_cast<size_t>(target)], makeRuleCost(draw, false));
        for (int32_t slot = 0; slot < target - first && slot < TRSP_MAX_VIA; ++slot)
            r.via[slot] = route[static_cast<size_t>(target - 1 - slot)];
        request.restrictions.push_back(r);
    };
    const int32_t count = 1 + draw.below(3);
    for (int32_t n = 0; n < count; ++n)
    {
        const int32_t length = 2 + draw.below(std::min(steps - 2, TRSP_MAX_VIA - 1));  // via edges
        int32_t first = draw.below(steps - length);
        if (draw.chance(25))
            first = 0;
        else if (draw.chance(25))
            first = steps - 1 - length;
        const int32_t target = first + length;
        chainRule(first, target);
        if (length > 2 && draw.chance(40))
            chainRule(first + 1 + draw.below(length - 2), target - draw.below(2));  // nested
        if (target + 1 < steps && draw.chance(40))
            chainRule(first + 1, target + 1);  // overlapping
    }
}

// Chains that follow random walks through the network, so that they also
// meet routes other than the cheapest.
void addRandomChains(Draw &draw, TrspCase &request)
{
    const std::vector<edge> &edges = request.edges;
    if (edges.empty())
        return;
    const int32_t count = draw.below(4);
    for (int32_t n = 0; n < count; ++n)
    {
        const edge *at = &edges[static_cast<size_t>(draw.below(static_cast<int32_t>(edges.size())))];
        std::vector<int32_t> walk{at->id};
        const int32_t length = 3 + draw.below(TRSP_MAX_VIA - 1);
        while (static_cast<int32_t>(walk.size()) < length)
        {
            at = neighbourOf(draw, edges, *at);
            if (at == nullptr || at->id < 0)
                break;
            walk.push_back(at->id);
        }
        if (walk.size() < 3 || walk[0] < 0)
            continue;
        restriction r = emptyRestriction(walk.back(), makeRuleCost(draw, false));
        for (size_t slot = 0; slot + 1 < walk.size(); ++slot)
            r.via[slot] = walk[walk.size() - 2 - slot];
        request.restrictions.push_back(r);
    }
}

// The edge ids of the cheapest route with the rules so far, if any.
std::vector<int32_t> cheapestRouteIds(const TrspCase &request)
{
    const RouteModel model(request);
    const ExactAnswer answer = exactOptimum(model);
    std::vector<int32_t> ids;
    for (size_t t : answer.route)
        ids.push_back(model.traversals()[t].edgeId);
    return ids;
}

void addChainRules(Draw &draw, TrspCase &request)
{
    if (draw.chance(50))
        addRandomRules(draw, request, RuleReach::OneEdge, false);
    TrspCase unrestricted = request;
    unrestricted.restrictions.clear();
    addChainsAlongRoute(draw, request, cheapestRouteIds(unrestricted));
    // Chains on the route that the first ones pushed the search to.
    if (draw.chance(50))
    {
        TrspCase shortSighted = request;
        shortSighted.restrictions.clear();
        for (const restriction &r : request.restrictions)
            if (r.via[1] < 0)
                shortSighted.restrictions.push_back(r);
        addChainsAlongRoute(draw, request, cheapestRouteIds(shortSighted));
    }
    addRandomChains(draw, request);
}

double makePosition(Draw &draw)
{
    const int roll = draw.below(100);
    if (roll < 22)
        return 0.0;
    if (roll < 44)
        return 1.0;
    if (roll < 47)
        return -0.0;
    if (roll < 60)
        return 0.5;
    if (roll < 68)
        return 0.25;
    if (roll < 80)
        return draw.below(7) / 8.0 + 0.125;
    if (roll < 82)
        return kNaN;
    return draw.unit();
}

// From one end of the node order to the other: the longest routes.
void makeEndToEndRequest(Draw &draw, const std::vector<int32_t> &nodes, TrspCase &request)
{
    const bool reversed = draw.chance(30);
    const int32_t first = reversed ? nodes.back() : nodes.front();
    const int32_t last = reversed ? nodes.front() : nodes.back();
    if (!request.edgeMode)
    {
        request.start = first;
        request.end = last;
        return;
    }
    const edge *from = pickWhere(draw, request.edges, [&](const edge &e) { return touches(e, first); });
    const edge *to = pickWhere(draw, request.edges, [&](const edge &e) { return touches(e, last); });
    if (from != nullptr)
        request.start = from->id;
    if (to != nullptr)
        request.end = to->id;
}

void makeVertexRequest(Draw &draw, const std::vector<int32_t> &nodes, TrspCase &request)
{
    std::vector<int32_t> touched;
    for (const edge &e : request.edges)
    {
        touched.push_back(e.source);
        touched.push_back(e.target);
    }
    auto pickVertex = [&]() {
        if (touched.empty() || draw.chance(4))
            return draw.chance(50) ? draw.pick(nodes) : 123456789;
        return draw.pick(touched);
    };
    request.start = pickVertex();
    request.end = draw.chance(15) ? request.start : pickVertex();
}

void makeEdgeRequest(Draw &draw, TrspCase &request)
{
    auto pickEdge = [&]() {
        if (request.edges.empty() || draw.chance(5))
            return draw.chance(50) ? 777777 : kIntMax;
        return draw.pick(request.edges).id;
    };
    request.edgeMode = true;
    request.start = pickEdge();
    request.end = draw.chance(30) ? request.start : pickEdge();
    request.startPos = makePosition(draw);
    request.endPos = makePosition(draw);
}

}  // namespace

TrspCase makeRouteCase(uint64_t seed, RuleReach reach)
{
    Draw draw(seed);
    const bool medium = draw.chance(15);
    const std::vector<int32_t> nodes = makeNodes(draw, medium);
    const bool chainLike = draw.chance(50);
    TrspCase request;
    request.edges = makeEdges(draw, nodes, chainLike, medium);
    if (draw.chance(50))
        makeVertexRequest(draw, nodes, request);
    else
        makeEdgeRequest(draw, request);
    if (chainLike && draw.chance(60))
        makeEndToEndRequest(draw, nodes, request);
    // Negative rule costs can keep a search going for ever; a few requests
    // have them, so that runaway searches stay rare.
    if (reach == RuleReach::Chains)
    {
        addChainRules(draw, request);
        return request;
    }
    const bool allowNegative = reach == RuleReach::FiveEdges && draw.chance(25);
    addRandomRules(draw, request, reach, allowNegative);
    if (draw.chance(60))
        addRulesAlongRoute(draw, request, reach, allowNegative);
    return request;
}
