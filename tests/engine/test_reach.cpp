// The reach entry point (trsp_reach) against an independent exact search
// (reach_reference.h) on random networks: one-way and closed edges, loops,
// repeated ids, restrictions of one via edge (plain search) or of one to
// five (exact via chains), forbidden and penalised, several starts at
// vertices or at points inside edges, random budgets.  The reached
// traversals, their costs and fractions, and the reached vertices must be
// the reference's exactly; costs are multiples of 1/4, so no sum rounds.
//
// REACH_SEED sets the first seed, REACH_CASES the number of requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "random_trsp_case.h"
#include "reach_reference.h"
#include "route_judge.h"

namespace
{
// A 64-bit linear congruential generator whose state wraps modulo 2^64. It uses integer arithmetic
// only, so a seed gives the same sequence on every platform and a reported seed rebuilds its
// request.
struct Random
{
    uint64_t state;
    uint64_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so only the upper 31 bits
        // are handed out.
        return state >> 33;
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // Multiples of 1/4 from 0 to `most` inclusive: quarter(3) draws below(13), and a draw of 7
    // gives 1.75. Binary doubles hold these exactly.
    double quarter(int most) { return below(4 * most + 1) / 4.0; }
};

// A walk of `length` edges from a random edge, ids nearest first at the end.
std::vector<int32_t> randomWalk(Random &random, const std::vector<edge> &edges, int length)
{
    std::vector<int32_t> ids;
    // Needs at least one edge, which makeReachCase guarantees by drawing 1 to 18.
    const edge *at = &edges[static_cast<size_t>(random.below(static_cast<int>(edges.size())))];
    int32_t node = at->target;
    ids.push_back(at->id);
    while (static_cast<int>(ids.size()) < length)
    {
        std::vector<const edge *> touching;
        // Closed directions are walked too, so a rule may describe a turn that no route can make.
        // Only the id just walked is excluded, which also skips other records carrying that id.
        for (const edge &e : edges)
            if ((e.source == node || e.target == node) && e.id != ids.back())
                touching.push_back(&e);
        // The walk may end short, even with a single id.
        if (touching.empty())
            break;
        at = touching[static_cast<size_t>(random.below(static_cast<int>(touching.size())))];
        node = at->source == node ? at->target : at->source;
        ids.push_back(at->id);
    }
    return ids;
}

// Every draw comes from one generator in a fixed order, so adding, removing or reordering a draw
// changes the request behind every seed. longestVia may be at most 5, the number of via slots
// filled below.
ReachCase makeReachCase(uint64_t seed, int longestVia)
{
    Random random{seed * 0x9e3779b97f4a7c15ULL + 7};
    ReachCase c;
    const int nodes = 2 + random.below(9);
    const int edgeCount = 1 + random.below(18);
    for (int i = 0; i < edgeCount; ++i)
    {
        const int32_t id = 1 + random.below(edgeCount + 2);  // repeats happen
        const int32_t source = random.below(nodes), target = random.below(nodes);
        auto cost = [&] { return random.below(5) == 0 ? -1.0 : random.quarter(4); };
        // Braced initialisers are evaluated left to right, so the first draw is cost and the
        // second reverse_cost with any compiler. Both can come out as -1, which closes the edge
        // entirely.
        c.edges.push_back(edge{id, source, target, cost(), cost()});
    }
    const int ruleCount = random.below(6);
    for (int r = 0; r < ruleCount; ++r)
    {
        // Two to longestVia + 1 ids: the last becomes the rule's target, the ones before it its
        // via edges.
        const std::vector<int32_t> walk = randomWalk(random, c.edges, 2 + random.below(longestVia));
        if (walk.size() < 2)
            continue;
        restriction rule{walk.back(), random.below(3) == 0 ? 1e15 : random.quarter(3), {-1, -1, -1, -1, -1}};
        // Via edges are stored nearest to the target first: the walk 4, 7, 9 gives target 9 and
        // via 7, 4. Slots left at -1 end the list.
        for (size_t j = 0; j + 1 < walk.size(); ++j)
            rule.via[j] = walk[walk.size() - 2 - j];
        c.restrictions.push_back(rule);
    }
    // Starts on stored edges (the first record of an id), points only on
    // edges open at least one way.
    std::vector<edge> stored;
    for (const edge &e : c.edges)
        if (std::none_of(stored.begin(), stored.end(), [&](const edge &s) { return s.id == e.id; }))
            stored.push_back(e);
    c.points = random.below(2) == 0;
    const int startCount = 1 + random.below(3);
    // Binary fractions keep the cost of a partly travelled edge exact: 0.25 of an edge costing
    // 0.75 is 0.1875.
    const double positions[] = {0.0, 0.25, 0.5, 1.0};
    for (int k = 0; k < startCount; ++k)
    {
        const edge &e = stored[static_cast<size_t>(random.below(static_cast<int>(stored.size())))];
        // A vertex start may be either end of any stored edge, even a closed one. A point drawn on
        // a fully closed edge is dropped, so the list of starts can end up shorter than
        // startCount, or empty.
        if (!c.points)
            c.starts.push_back(trsp_reach_start{random.below(2) ? e.source : e.target, 0.0});
        else if (e.cost >= 0 || e.reverse_cost >= 0)
            c.starts.push_back(trsp_reach_start{e.id, positions[random.below(4)]});
    }
    c.budget = random.quarter(12);
    return c;
}

std::string describe(const ReachCase &c)
{
    std::ostringstream out;
    out << "edges:";
    for (const edge &e : c.edges)
        out << " {" << e.id << ", " << e.source << ", " << e.target << ", " << e.cost << ", "
            << e.reverse_cost << "}";
    out << "\nrestrictions (target, cost, via):";
    for (const restriction &r : c.restrictions)
    {
        out << " {" << r.target_id << ", " << r.to_cost << ",";
        for (int j = 0; j < TRSP_MAX_VIA && r.via[j] >= 0; ++j)
            out << " " << r.via[j];
        out << "}";
    }
    out << "\n" << (c.points ? "points:" : "vertices:");
    for (const trsp_reach_start &s : c.starts)
        out << " " << s.id << (c.points ? "@" + std::to_string(s.position) : "");
    out << "\nbudget " << c.budget << "\n";
    return out.str();
}

std::string describe(const ReachAnswer &a)
{
    std::ostringstream out;
    for (const trsp_reach_row &r : a.rows)
        out << "  start " << r.start << " edge " << r.edge_id << (r.forward ? " fwd" : " back") << " from "
            << r.start_vertex << " " << r.start_cost << " -> " << r.end_cost << " (" << r.fraction << ")\n";
    for (const trsp_reach_vertex &v : a.vertices)
        out << "  start " << v.start << " vertex " << v.vertex_id << " at " << v.cost << "\n";
    return out.str();
}

// Compares doubles with == on purpose: the inputs are chosen so that sums do not round, and a
// tolerance would hide small pricing errors.
bool sameRow(const trsp_reach_row &a, const trsp_reach_row &b)
{
    return a.start == b.start && a.edge_id == b.edge_id && a.forward == b.forward &&
        a.start_vertex == b.start_vertex && a.start_cost == b.start_cost && a.end_cost == b.end_cost &&
        a.fraction == b.fraction;
}

// Returns an empty string when engine and reference agree, otherwise the failure or the request
// with both answers, ready to be printed.
std::string compare(const ReachCase &c, bool exact, bool serviceAreas)
{
    trsp_call call{};
    call.exact_via_chains = exact;
    trsp_reach_result result{};
    int32_t failed = -1;
    const trsp_status status = trsp_reach(&call, c.edges.data(), static_cast<uint32_t>(c.edges.size()),
                                          c.restrictions.data(), static_cast<int32_t>(c.restrictions.size()),
                                          !c.points, c.starts.data(), static_cast<int32_t>(c.starts.size()),
                                          c.budget, serviceAreas, 2, &result, &failed);
    if (status != TRSP_OK)
        return std::string("engine failed: ") + trsp_status_message(status) + " at start " +
            std::to_string(failed);
    // The vectors copy the rows and vertices out of the result, which has to happen before
    // trsp_reach_free releases them.
    ReachAnswer engine{{result.rows, result.rows + result.row_count},
                       {result.vertices, result.vertices + result.vertex_count}};
    trsp_reach_free(&result);
    ReachAnswer reference = referenceReach(c, serviceAreas);
    // Both answers are put in the same order, so the comparison does not depend on the order in
    // which either search emits its rows.
    sortReach(engine);
    sortReach(reference);
    // The sizes are compared first because std::equal with three iterators reads as many elements
    // from the second range as the first one has.
    const bool same = engine.rows.size() == reference.rows.size() &&
        std::equal(engine.rows.begin(), engine.rows.end(), reference.rows.begin(), sameRow) &&
        engine.vertices.size() == reference.vertices.size() &&
        std::equal(engine.vertices.begin(), engine.vertices.end(), reference.vertices.begin(),
                   [](const trsp_reach_vertex &a, const trsp_reach_vertex &b) {
                       return a.start == b.start && a.vertex_id == b.vertex_id && a.cost == b.cost;
                   });
    if (same)
        return "";
    return std::string(serviceAreas ? "service areas" : "each start") + (exact ? ", exact via chains" : "") +
        "\n" + describe(c) + "engine:\n" + describe(engine) + "reference:\n" + describe(reference);
}

std::string reproduce(uint64_t seed)
{
    return "REACH_SEED=" + std::to_string(seed) + " REACH_CASES=1 --gtest_filter=*." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

void expectLikeTheReference(int longestVia, bool exact, bool serviceAreas)
{
    expectForSeeds(
        envOr("REACH_SEED", 20270102), envOr("REACH_CASES", 3000),
        [&](uint64_t seed) {
            const ReachCase c = makeReachCase(seed, longestVia);
            // A request that lost all its starts passes without calling the engine.
            return c.starts.empty() ? std::string() : compare(c, exact, serviceAreas);
        },
        reproduce);
}

TEST(Reach, EachStartLikeTheReference)
{
    expectLikeTheReference(1, false, false);
}
// Walks of up to six ids give up to five via edges; such chains are compared with exact_via_chains
// switched on.
TEST(Reach, EachStartWithViaChainsLikeTheReference)
{
    expectLikeTheReference(5, true, false);
}
TEST(Reach, ServiceAreasLikeTheReference)
{
    expectLikeTheReference(1, false, true);
}
TEST(Reach, ServiceAreasWithViaChainsLikeTheReference)
{
    expectLikeTheReference(5, true, true);
}
}  // namespace
