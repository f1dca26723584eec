// The same grid as tables in the row orders real tables come in: whether
// the engine keeps the rows' numbering or renumbers them for locality, and
// whichever it chooses by itself, every request gives the same rows bit for
// bit.  The grid has more nodes than the layout test's smallest window, so
// the engine's own choice is made on the layout, not on the size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine_hooks.h"
#include "random_trsp_case.h"

namespace
{
const TrspEntryPoints kEngine{&::trsp_node_wrapper, &::trsp_edge_wrapper};

constexpr int32_t kSide = 96;  // 9216 nodes, above the layout test's 4096
constexpr int32_t kTile = 8;

struct GridEdge
{
    edge row;
    bool eastWest;
    int32_t street;    // row of an east-west edge, column of a north-south one
    int32_t position;  // column or row of its lower end
};

// Costs from a few values, so that many routes tie and the tie order (the
// input order, whatever the numbering) decides; some one-way edges.
std::vector<GridEdge> makeGrid(uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<GridEdge> grid;
    auto add = [&](int32_t a, int32_t b, bool eastWest, int32_t street, int32_t position) {
        const int32_t id = static_cast<int32_t>(grid.size()) + 1;
        const double cost = 1.0 + static_cast<double>(random() % 3);
        const double reverse = random() % 10 == 0 ? -1.0 : 1.0 + static_cast<double>(random() % 3);
        grid.push_back({{id, a, b, cost, reverse}, eastWest, street, position});
    };
    for (int32_t r = 0; r < kSide; ++r)
        for (int32_t c = 0; c < kSide; ++c)
        {
            const int32_t v = r * kSide + c;
            if (c + 1 < kSide)
                add(v, v + 1, true, r, c);
            if (r + 1 < kSide)
                add(v, v + kSide, false, c, r);
        }
    return grid;
}

using LayoutKey = std::function<uint64_t(const GridEdge &, std::mt19937_64 &)>;

struct Layout
{
    const char *name;
    LayoutKey key;
};

uint64_t streetKey(bool eastWest, int32_t street, int32_t position)
{
    return static_cast<uint64_t>(eastWest ? 0 : 1) << 40 | static_cast<uint64_t>(street) << 20 |
        static_cast<uint64_t>(position);
}

const Layout kLayouts[] = {
    {"as generated", [](const GridEdge &e, std::mt19937_64 &) { return static_cast<uint64_t>(e.row.id); }},
    {"two passes",
     [](const GridEdge &e, std::mt19937_64 &) { return streetKey(e.eastWest, e.street, e.position); }},
    // Streets in an order unrelated to where they lie, each street whole.
    {"by street name",
     [](const GridEdge &e, std::mt19937_64 &) {
         return streetKey(!e.eastWest, (e.street * 37) % kSide, e.position);
     }},
    // Runs of four edges along a street, the runs in random order.
    {"by way id",
     [](const GridEdge &e, std::mt19937_64 &) {
         const uint64_t way = streetKey(e.eastWest, e.street, e.position / 4);
         return (way * 0x9E3779B97F4A7C15ULL) >> 8 << 8 | static_cast<uint64_t>(e.position % 4);
     }},
    {"clustered in tiles",
     [](const GridEdge &e, std::mt19937_64 &) {
         const int32_t r = e.eastWest ? e.street : e.position, c = e.eastWest ? e.position : e.street;
         return static_cast<uint64_t>((r / kTile) * kSide + c / kTile) << 32 |
             static_cast<uint64_t>(e.row.id);
     }},
    {"random rows", [](const GridEdge &, std::mt19937_64 &random) { return random(); }},
};

std::vector<edge> layOut(const std::vector<GridEdge> &grid, const Layout &layout)
{
    std::mt19937_64 random(7);
    std::vector<std::pair<uint64_t, size_t>> keyed;
    for (size_t i = 0; i < grid.size(); ++i)
        keyed.emplace_back(layout.key(grid[i], random), i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<edge> rows;
    for (const auto &k : keyed)
        rows.push_back(grid[k.second].row);
    return rows;
}

// Forbidden and penalised turns at a few intersections, so that the rule
// table is renumbered with the edges.
std::vector<restriction> someRestrictions(const std::vector<GridEdge> &grid)
{
    std::vector<restriction> rules;
    for (size_t i = 0; i + 1 < grid.size(); i += 97)
    {
        restriction r{};
        r.target_id = grid[i + 1].row.id;
        r.to_cost = i % 2 == 0 ? 1e15 : 5.0;
        std::fill(std::begin(r.via), std::end(r.via), -1);
        r.via[0] = grid[i].row.id;
        rules.push_back(r);
    }
    return rules;
}

struct PolicyScope
{
    explicit PolicyScope(trsp_engine::LocalityPolicy policy) { trsp_engine::localityPolicy = policy; }
    ~PolicyScope() { trsp_engine::localityPolicy = trsp_engine::LocalityPolicy::WhenScattered; }
};

TrspOutcome runWith(const TrspCase &c, trsp_engine::LocalityPolicy policy)
{
    PolicyScope scope(policy);
    return runTrspCase(c, kEngine);
}

std::vector<TrspCase> requestsOn(std::vector<edge> rows, const std::vector<restriction> &rules)
{
    const int32_t last = kSide * kSide - 1;
    return {vertexRequest(rows, rules, 0, last), vertexRequest(rows, rules, kSide - 1, last - kSide + 1),
            vertexRequest(rows, rules, 5 * kSide + 17, last - 3 * kSide - 40),
            edgeRequest(rows, rules, 1, 0.25, static_cast<int32_t>(rows.size()), 0.75)};
}
}  // namespace

TEST(LocalityLayouts, EveryPolicyGivesTheSameRowsInEveryRowOrder)
{
    const std::vector<GridEdge> grid = makeGrid(11);
    const std::vector<restriction> rules = someRestrictions(grid);
    std::vector<std::pair<std::string, std::vector<TrspCase>>> layouts;
    for (const Layout &layout : kLayouts)
        layouts.emplace_back(layout.name, requestsOn(layOut(grid, layout), rules));
    // Random vertex and edge ids as well as random rows.
    std::vector<TrspCase> renamed;
    for (const TrspCase &c : layouts.front().second)
        renamed.push_back(shuffledTrspCase(c, 5));
    layouts.emplace_back("random ids and rows", renamed);

    for (const auto &layout : layouts)
        for (const TrspCase &c : layout.second)
        {
            SCOPED_TRACE(layout.first + ", request from " + std::to_string(c.start) + " to " +
                         std::to_string(c.end));
            const TrspOutcome given = runWith(c, trsp_engine::LocalityPolicy::Never);
            ASSERT_EQ(given.rc, 0) << given.message;
            ASSERT_GT(given.rows.size(), static_cast<size_t>(kSide));
            const TrspOutcome renumbered = runWith(c, trsp_engine::LocalityPolicy::Always);
            const TrspOutcome chosen = runWith(c, trsp_engine::LocalityPolicy::WhenScattered);
            EXPECT_TRUE(sameTrspOutcome(renumbered, given))
                << "renumbered:\n"
                << describeTrspOutcome(renumbered) << "as given:\n"
                << describeTrspOutcome(given);
            EXPECT_TRUE(sameTrspOutcome(chosen, given)) << "engine's choice:\n"
                                                        << describeTrspOutcome(chosen) << "as given:\n"
                                                        << describeTrspOutcome(given);
        }
}
