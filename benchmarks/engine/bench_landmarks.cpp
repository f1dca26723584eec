/*
 * bench_landmarks: the route search guided by landmarks (A*) against the
 * plain search on the same built grid, and the landmark build.
 *
 *   bench_landmarks [--side=N] [--pairs=P] [benchmark flags]
 *
 * The grid is grid_network's (side 707: about a million edges) in two
 * forms: with its one-edge rules only, searched plainly, and with its
 * two-edge chains too, searched with exact via chains (without them a
 * chain keeps the plain search and landmarks do not apply).  For each of
 * P seeded vertex pairs both searches run on the built graph (the best of
 * three runs each); a case reports the medians of the two times and of
 * the per-pair ratio A* / plain.  Every pair's totals must agree, bit for
 * bit, before anything is reported.  The build cases time the landmarks
 * alone on the built graph, on every core, and report their bytes per
 * edge.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "batch/worker_pool.h"
#include "engine_hooks.h"
#include "graph/GraphDefinition.h"
#include "grid_network.h"
#include "search/landmarks.h"
#include "search/route_search.h"

namespace
{
int32_t gSide = 707;
int gPairs = 100;

struct BuiltGrid
{
    explicit BuiltGrid(bool chains) : call(makeCall(chains)), scope(&call)
    {
        GridNetworkOptions options;
        options.side = gSide;
        options.two_edge_chains = chains;
        grid = make_grid_network(options);
        RuleList rules;
        fillRuleList(rules, grid.restrictions.data(), static_cast<int32_t>(grid.restrictions.size()));
        definition.ensureConstructed(grid.edges.data(), static_cast<uint32_t>(grid.edges.size()));
        definition.prepareRules(rules);
    }
    static trsp_call makeCall(bool chains)
    {
        trsp_call settings{};
        settings.exact_via_chains = chains;
        return settings;
    }

    trsp_call call;
    trsp_engine::RequestScope scope;
    GridNetwork grid;
    GraphDefinition definition;
};

BuiltGrid &grid(bool chains)
{
    static std::unique_ptr<BuiltGrid> grids[2];
    if (!grids[chains])
        grids[chains] = std::make_unique<BuiltGrid>(chains);
    return *grids[chains];
}

void buildLandmarks(LandmarkSet &landmarks, const Graph &graph, int32_t count)
{
    landmarks.build(graph, count, trsp_engine::availableCores(), trsp_engine::runTasks);
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/* One route, timed; the best of `runs`. */
double timedRoute(const NetworkView<false> &view, SearchState &search, int32_t start, int32_t end,
                  LandmarkView landmarks, RouteOutcome &outcome)
{
    double best = 1e300;
    std::vector<RouteOutcome> outcomes;
    for (int run = 0; run < 3; ++run)
    {
        const auto began = std::chrono::steady_clock::now();
        routeFromVertex(view, search, start, {end}, true, outcomes, landmarks);
        best = std::min(best, seconds(std::chrono::steady_clock::now() - began));
    }
    outcome = std::move(outcomes.front());
    return best;
}

void BM_LandmarkRoutes(benchmark::State &state)
{
    const bool chains = state.range(0) != 0;
    const int32_t count = static_cast<int32_t>(state.range(1));
    BuiltGrid &built = grid(chains);
    LandmarkSet landmarks;
    buildLandmarks(landmarks, built.definition.network(), count);
    const NetworkView<false> view(built.definition.network(), built.definition.ruleTable());
    if (!landmarksApply(view.rules))
    {
        state.SkipWithError("landmarks do not apply to this network");
        return;
    }
    SearchState search;
    std::mt19937_64 draw(20270115);
    std::uniform_int_distribution<int32_t> vertex(0, gSide * gSide - 1);
    std::vector<double> guided, plain, ratios;
    for (auto _ : state)
    {
        guided.clear();
        plain.clear();
        ratios.clear();
        for (int k = 0; k < gPairs; ++k)
        {
            const int32_t start = vertex(draw), end = vertex(draw);
            RouteOutcome fast, slow;
            const double a = timedRoute(view, search, start, end, landmarks.view(), fast);
            const double p = timedRoute(view, search, start, end, LandmarkView(), slow);
            if (fast.status != slow.status || fast.total != slow.total)
            {
                fprintf(stderr, "bench_landmarks: from %d to %d A* gives %d, %.17g; the plain search %d, %.17g\n",
                        start, end, fast.status, fast.total, slow.status, slow.total);
                exit(EXIT_FAILURE);
            }
            guided.push_back(a);
            plain.push_back(p);
            ratios.push_back(a / p);
        }
    }
    state.counters["median_ratio"] = median(ratios);
    state.counters["median_astar_ms"] = 1e3 * median(guided);
    state.counters["median_plain_ms"] = 1e3 * median(plain);
    state.counters["worst_ratio"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_LandmarkBuild(benchmark::State &state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    BuiltGrid &built = grid(false);
    LandmarkSet landmarks;
    for (auto _ : state)
        buildLandmarks(landmarks, built.definition.network(), count);
    state.counters["bytes_per_edge"] =
        static_cast<double>(landmarks.bytes()) / built.definition.network().edgeCount();
    state.counters["landmarks"] = landmarks.landmarkCount();
}

BENCHMARK(BM_LandmarkRoutes)
    ->ArgNames({"chains", "landmarks"})
    ->Args({0, 8})
    ->Args({0, 16})
    ->Args({1, 16})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandmarkBuild)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        if (strncmp(argv[i], "--side=", 7) == 0)
            gSide = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--pairs=", 8) == 0)
            gPairs = atoi(argv[i] + 8);
        else
        {
            fprintf(stderr, "bench_landmarks: unknown argument %s\n", argv[i]);
            return EXIT_FAILURE;
        }
    }
    if (gSide < 2 || gPairs < 1)
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
