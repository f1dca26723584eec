// The engine against the plain reference model in literal_model.cpp: the
// same request must give the same return code, message and rows, with the
// costs equal to the bit.  Random small requests find the tie-breaking and
// rounding differences; a table of hand-checked requests pins down what
// both must answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "literal_model.h"
#include "random_trsp_case.h"

namespace
{

const TrspEntryPoints kModel{&literal::trsp_node_wrapper, &literal::trsp_edge_wrapper};

// The engine polls once every 4096 queue pops: 40 polls (about 160000 pops)
// lets it run well beyond the model's own bound of 100000 pops, so only a
// search that the model gave up on can be interrupted.
constexpr int kPollsBeforeInterrupt = 40;

TrspOutcome runEngineWithInterrupt(const TrspCase &c)
{
    return runEngineWithPollBudget(c, kPollsBeforeInterrupt);
}

// Runs `case_count` cases from `base_seed` on, stopping after ten
// mismatches; each failure names the seed that rebuilds its case.
// `shuffled` runs each case as a table in random order (shuffledTrspCase).
void expectEngineMatchesModel(uint64_t base_seed, uint64_t case_count, const TrspCaseSize &size,
                              bool shuffled = false)
{
    int mismatches = 0;
    uint64_t found = 0, failed = 0, gave_up = 0;
    for (uint64_t i = 0; i < case_count && mismatches < 10; ++i)
    {
        const uint64_t seed = base_seed + i;
        const TrspCase c = shuffled ? shuffledTrspCase(makeRandomTrspCase(seed, size), seed)
                                    : makeRandomTrspCase(seed, size);
        const TrspOutcome model = runTrspCase(c, kModel);
        const TrspOutcome engine = runEngineWithInterrupt(c);

        if (model.rc == literal::kGaveUp)
        {
            // A search that never settles: the engine only has to come back,
            // by the interrupt or with an answer, keeping the conventions.
            ++gave_up;
            EXPECT_TRUE((engine.rc == 0 || engine.rc == -1) && engine.untouchedKept)
                << "seed " << seed << "\n"
                << describeTrspCase(c) << "engine: " << describeTrspOutcome(engine);
            continue;
        }
        (model.rc == 0 ? found : failed) += 1;
        if (!sameTrspOutcome(engine, model))
        {
            ++mismatches;
            ADD_FAILURE() << "seed " << seed << " (LITERAL_SEED=" << seed << " LITERAL_CASES=1)\n"
                          << describeTrspCase(c) << "engine: " << describeTrspOutcome(engine)
                          << "\nmodel:  " << describeTrspOutcome(model);
        }
    }
    std::cout << "[ literal  ] " << case_count << " cases from seed " << base_seed << ": " << found
              << " paths, " << failed << " failures, " << gave_up << " runaway searches skipped\n";
}

// LITERAL_SEED and LITERAL_CASES widen the search by hand; the defaults keep
// every run identical.
TEST(LiteralEquivalence, SmallRandomRequestsGiveTheModelsRows)
{
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_CASES", 5000), kSmallTrspCase);
}

TEST(LiteralEquivalence, MediumRandomRequestsGiveTheModelsRows)
{
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_MEDIUM_CASES", 150),
                             kMediumTrspCase);
}

// The engine's own numbering of nodes and edges must never show: the same
// cases with every graph renumbered, and again as tables in random order
// (the model then breaks its ties in the new row order, and so must the
// engine).
TEST(LiteralEquivalence, RenumberedGraphsGiveTheModelsRows)
{
    AlwaysRenumber always;
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_CASES", 5000), kSmallTrspCase);
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_MEDIUM_CASES", 150),
                             kMediumTrspCase);
}

TEST(LiteralEquivalence, ShuffledTablesGiveTheModelsRows)
{
    AlwaysRenumber always;
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_CASES", 5000), kSmallTrspCase,
                             true);
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_MEDIUM_CASES", 150),
                             kMediumTrspCase, true);
}

TEST(LiteralEquivalence, ShuffledTablesInTheirOwnLayoutGiveTheModelsRows)
{
    expectEngineMatchesModel(envOr("LITERAL_SEED", 20240611), envOr("LITERAL_MEDIUM_CASES", 150),
                             kMediumTrspCase, true);
}

// Without rules an edge-based search costs what a plain search over nodes
// costs, so a node-based Dijkstra certifies the model's totals and that it
// finds a path exactly when one exists.
double nodeDistance(const std::vector<edge> &edges, int32_t start, int32_t end)
{
    std::map<int32_t, std::vector<std::pair<int32_t, double>>> out;
    std::set<int32_t> seen_ids;
    for (const edge &e : edges)
    {
        if (!seen_ids.insert(e.id).second)
            continue;
        if (e.cost >= 0)
            out[e.source].push_back({e.target, e.cost});
        if (e.reverse_cost >= 0)
            out[e.target].push_back({e.source, e.reverse_cost});
    }
    std::map<int32_t, double> distance{{start, 0.0}};
    std::priority_queue<std::pair<double, int32_t>, std::vector<std::pair<double, int32_t>>, std::greater<>>
        open;
    open.push({0.0, start});
    while (!open.empty())
    {
        const auto [d, node] = open.top();
        open.pop();
        if (d > distance[node])
            continue;
        for (const auto &[next, cost] : out[node])
        {
            auto known = distance.find(next);
            if (known == distance.end() || d + cost < known->second)
            {
                distance[next] = d + cost;
                open.push({d + cost, next});
            }
        }
    }
    auto found = distance.find(end);
    return found == distance.end() ? std::numeric_limits<double>::infinity() : found->second;
}

bool hasOnlySmallCosts(const std::vector<edge> &edges)
{
    for (const edge &e : edges)
    {
        for (double cost : {e.cost, e.reverse_cost})
        {
            if (std::isinf(cost) || std::fabs(cost) > 1e6)
                return false;
        }
    }
    return true;
}

TEST(LiteralEquivalence, ModelWithoutRulesCostsWhatANodeSearchCosts)
{
    for (uint64_t seed = 1; seed <= 10000; ++seed)
    {
        TrspCase c = makeRandomTrspCase(seed);
        if (c.edgeMode || c.start == c.end || !hasOnlySmallCosts(c.edges))
            continue;
        c.restrictions.clear();
        const TrspOutcome model = runTrspCase(c, kModel);
        if (model.rc != 0 && model.message != "Path Not Found")
            continue;  // start or end on no edge: nothing to compare
        const double expected = nodeDistance(c.edges, c.start, c.end);
        double total = 0.0;
        for (const path_element &row : model.rows)
            total += row.cost;
        if (std::isinf(expected))
            EXPECT_NE(model.rc, 0) << "seed " << seed << "\n" << describeTrspCase(c);
        else
            EXPECT_NEAR(total, expected, 1e-9 * std::max(1.0, expected))
                << "seed " << seed << "\n"
                << describeTrspCase(c) << describeTrspOutcome(model);
    }
}

struct HandCheckedCase
{
    const char *name;
    TrspCase request;
    int32_t rc;
    const char *message;  // for rc -1
    std::vector<path_element> rows;
};

constexpr int32_t kMaxId = std::numeric_limits<int32_t>::max();

// Every expected row below was worked out by hand from the search rules;
// the costs are exact in binary, so they are compared bit for bit.
const std::vector<edge> kChain = {{1, 10, 11, 1, -1}, {2, 11, 12, 1, -1}, {3, 12, 13, 1, -1}};
const std::vector<restriction> kThreeAfterTwoAfterOne = {{3, 100, {2, 1, -1, -1, -1}}};
const std::vector<edge> kQuarter = {{5, 1, 2, 8, 4}, {6, 2, 3, 1, -1}, {4, 1, 0, 1, -1}};

const std::vector<HandCheckedCase> kHandChecked = {
    {"chain rule prices the step onto edge 3",
     vertexRequest(kChain, kThreeAfterTwoAfterOne, 10, 13),
     0,
     nullptr,
     {{10, 1, 1}, {11, 2, 1}, {12, 3, 101}, {13, -1, 0}}},
    {"chain rule needs edge 2 entered from edge 1",
     vertexRequest(kChain, kThreeAfterTwoAfterOne, 11, 13),
     0,
     nullptr,
     {{11, 2, 1}, {12, 3, 1}, {13, -1, 0}}},
    {"start and end strictly inside two edges",
     edgeRequest({{7, 1, 2, 10, -1}, {9, 2, 3, 4, -1}}, {}, 7, 0.3, 9, 0.5),
     0,
     nullptr,
     {{-1, 7, 7}, {2, 9, 2}}},
    {"quarter position, forward share 8 * 0.75",
     edgeRequest(kQuarter, {}, 5, 0.25, 6, 1),
     0,
     nullptr,
     {{-1, 5, 6}, {2, 6, 1}, {3, -1, 0}}},
    {"quarter position, backward share 4 * 0.25",
     edgeRequest(kQuarter, {}, 5, 0.25, 4, 1),
     0,
     nullptr,
     {{-1, 5, 1}, {1, 4, 1}, {0, -1, 0}}},
    {"equal routes: the last edge with the lower index wins, not the lower id",
     vertexRequest({{1, 1, 2, 1, -1}, {2, 1, 3, 1, -1}, {4, 3, 4, 1, -1}, {3, 2, 4, 1, -1}}, {}, 1, 4),
     0,
     nullptr,
     {{1, 2, 1}, {3, 4, 1}, {4, -1, 0}}},
    {"same edge, nothing else reaches the end: direct route above 1000",
     edgeRequest({{1, 1, 2, 5000, -1}}, {}, 1, 0.25, 1, 0.75),
     0,
     nullptr,
     {{-1, 1, 2500}}},
    {"start edge id that no edge has",
     edgeRequest({{1, 1, 2, 1, 1}}, {}, 8, 0.5, 1, 0.5),
     -1,
     "Source Not Found",
     {}},
    {"end edge id that no edge has",
     edgeRequest({{1, 1, 2, 1, 1}}, {}, 1, 0.5, 8, 0.5),
     -1,
     "Destination Not Found",
     {}},
    {"neither edge id known: the start is reported",
     edgeRequest({{1, 1, 2, 1, 1}}, {}, 8, 0.5, 9, 0.5),
     -1,
     "Source Not Found",
     {}},
    {"a loop is left onto an edge stored after it",
     vertexRequest({{1, 0, 1, 1, -1}, {2, 1, 1, 1, -1}, {3, 1, 2, 1, -1}}, {{3, 100, {1, -1, -1, -1, -1}}}, 0,
                   2),
     0,
     nullptr,
     {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, -1, 0}}},
    {"a rule naming an unused id never matches a virtual start edge",
     edgeRequest({{1, 1, 2, 10, -1}, {2, 2, 3, 10, -1}},
                 {{2, 1000, {3, -1, -1, -1, -1}}, {2, 7, {1, -1, -1, -1, -1}}}, 1, 0.5, 2, 1),
     0,
     nullptr,
     {{-1, 1, 5}, {2, 2, 17}, {3, -1, 0}}},
    {"a rule reaching back to the start edge never matches through the virtual start",
     edgeRequest({{1, 1, 2, 10, -1}, {2, 2, 3, 1, -1}, {3, 3, 4, 1, -1}}, {{3, 100, {2, 1, -1, -1, -1}}}, 1,
                 0.5, 3, 1),
     0,
     nullptr,
     {{-1, 1, 5}, {2, 2, 1}, {3, 3, 1}, {4, -1, 0}}},
    {"rules on entering the end edge also price the virtual end edge",
     edgeRequest({{1, 1, 2, 10, -1}, {2, 2, 3, 10, -1}}, {{2, 7, {1, -1, -1, -1, -1}}}, 1, 0, 2, 0.5),
     0,
     nullptr,
     {{1, 1, 10}, {2, 2, 12}}},
    {"largest edge id keeps both virtual start edges",
     edgeRequest({{kMaxId, 1, 2, 10, 4}, {5, 1, 3, 2, -1}}, {}, kMaxId, 0.5, 5, 1),
     0,
     nullptr,
     {{-1, kMaxId, 2}, {1, 5, 2}, {3, -1, 0}}},
    {"negative rule cost leaves the predecessors in a cycle",
     vertexRequest({{1, 0, 1, 1, -1}, {2, 1, 2, 1, -1}, {3, 2, 1, 1, -1}, {4, 2, 3, 100, -1}},
                   {{2, -10, {3, 2, 1, -1, -1}}}, 0, 3),
     -1,
     "Path contains a negative cost cycle",
     {}},
};

void expectHandCheckedAnswer(const HandCheckedCase &hc, const TrspOutcome &got)
{
    EXPECT_EQ(got.rc, hc.rc);
    EXPECT_TRUE(got.untouchedKept);
    if (hc.rc != 0)
    {
        EXPECT_EQ(got.message, hc.message);
    }
    ASSERT_EQ(got.rows.size(), hc.rows.size()) << describeTrspOutcome(got);
    for (size_t i = 0; i < hc.rows.size(); ++i)
    {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(got.rows[i].vertex_id, hc.rows[i].vertex_id);
        EXPECT_EQ(got.rows[i].edge_id, hc.rows[i].edge_id);
        EXPECT_EQ(0, std::memcmp(&got.rows[i].cost, &hc.rows[i].cost, sizeof(double)))
            << got.rows[i].cost << " vs " << hc.rows[i].cost;
    }
}

TEST(LiteralEquivalence, HandCheckedRequestsOnModelAndEngine)
{
    for (const HandCheckedCase &hc : kHandChecked)
    {
        SCOPED_TRACE(hc.name);
        {
            SCOPED_TRACE("model");
            expectHandCheckedAnswer(hc, runTrspCase(hc.request, kModel));
        }
        {
            SCOPED_TRACE("engine");
            expectHandCheckedAnswer(hc, runEngineWithInterrupt(hc.request));
        }
    }
}

}  // namespace
