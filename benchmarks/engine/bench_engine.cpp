/*
 * bench_engine: times the engine's entry points on a generated grid road
 * network against the edge-expanded Boost.Graph peer, and measures the
 * peak heap use of each call.
 *
 *   bench_engine [--side=N] [--seed=S] [--repetitions=R] [--skip-checks]
 *                [--locality=always|never] [--memory-cache=MiB] [--layouts] [benchmark flags]
 *
 * --memory-cache keeps that much of the engine's large blocks from one
 * timed call for the next, as velmora_trsp.memory_cache does in a backend;
 * the default is that setting's, 128 MiB.  Only blocks the cache can keep
 * get huge pages, so 0 times the engine without them.  The peaks are
 * measured with nothing kept, since a reused block is not allocated
 * again.
 *
 * --locality overrides the engine's choice of renumbering the graph for
 * locality (by default: when the rows are not in a local order already).
 * --layouts instead times the corner-to-corner vertex call on the same grid
 * in each row order of lay_out_grid_network, the rows as given against the
 * renumbered graph and the engine's own choice, in interleaved repetitions,
 * after checking that the three give the same rows bit for bit.
 *
 * The entry points build the graph and search in one call, so the build
 * is timed alone as a vertex request whose start vertex does not exist:
 * the engine builds the graph and the rule table and then answers "Source
 * Not Found".  Search time is the whole call's time less that.  The peer is
 * timed the same way.  An edge request with an absent start edge fails
 * before most of the build, so the edge-to-edge search is reckoned against
 * the vertex request's build, which does the same work (the edge request
 * adds four virtual edges).  The exact via-chain search (the setting
 * velmora_trsp.exact_via_chains on) is timed on the long-chain variant of
 * the network, where it makes states of its own.  Before any timing the
 * answers are checked: a failed check stops the program.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "edge_expanded_peer.h"
#include "engine_hooks.h"
#include "grid_network.h"
#include "memory_probe.h"
#include "results_table.h"
#include "route_check.h"
#include "trsp_boundary.h"

namespace
{

struct Settings
{
    GridNetworkOptions grid;
    int repetitions = 7;
    bool checks = true;                        /* off only to profile the timed calls alone */
    bool layouts = false;                      /* time the row orders against the locality policies */
    unsigned long long memory_cache_mib = 128; /* blocks kept between timed calls */
};

/* A build that allocates less than this per edge cannot have built a graph. */
constexpr double kMinBuildBytesPerEdge = 8.0;
constexpr double kRelativeTolerance = 1e-9;
/* One call of a whole search on the large grid already takes longer; the
 * build and small grids repeat the call until a repetition lasts this long. */
constexpr double kMinSecondsPerRepetition = 0.2;
/* The share of intersections with a long chain in the exact via-chain case. */
constexpr double kLongChainShare = 0.05;

[[noreturn]] void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("\nbench_engine: CHECK FAILED: ", stderr);
    vfprintf(stderr, format, args);
    fputs("\n", stderr);
    va_end(args);
    exit(EXIT_FAILURE);
}

bool parse_settings(int argc, char **argv, Settings *settings)
{
    for (int i = 1; i < argc; ++i)
    {
        const char *arg = argv[i];
        if (strncmp(arg, "--side=", 7) == 0)
            settings->grid.side = atoi(arg + 7);
        else if (strncmp(arg, "--seed=", 7) == 0)
            settings->grid.seed = strtoull(arg + 7, nullptr, 10);
        else if (strncmp(arg, "--repetitions=", 14) == 0)
            settings->repetitions = atoi(arg + 14);
        else if (strcmp(arg, "--skip-checks") == 0)
            settings->checks = false;
        else if (strncmp(arg, "--memory-cache=", 15) == 0)
            settings->memory_cache_mib = strtoull(arg + 15, nullptr, 10);
        else if (strcmp(arg, "--layouts") == 0)
            settings->layouts = true;
        else if (strcmp(arg, "--locality=always") == 0)
            trsp_engine::localityPolicy = trsp_engine::LocalityPolicy::Always;
        else if (strcmp(arg, "--locality=never") == 0)
            trsp_engine::localityPolicy = trsp_engine::LocalityPolicy::Never;
        else
        {
            fprintf(stderr, "bench_engine: unknown argument %s\n", arg);
            return false;
        }
    }
    return settings->grid.side >= 2 && settings->grid.side <= 46340 && settings->repetitions >= 1;
}

struct Request
{
    bool edge_mode;
    int32_t start; /* vertex id, or edge id in edge mode */
    int32_t end;
};

/* Inside the corner edges, so that edge mode adds virtual nodes at both ends. */
constexpr double kStartPosition = 0.5;
constexpr double kEndPosition = 0.5;

int32_t call_engine(const GridNetwork &network, const std::vector<restriction> &rules, const Request &request,
                    path_element **path, int32_t *count, const char **message, bool exact_via_chains = false)
{
    if (exact_via_chains)
    {
        trsp_call call{};
        call.exact_via_chains = true;
        const uint32_t edge_count = static_cast<uint32_t>(network.edges.size());
        const int32_t rule_count = static_cast<int32_t>(rules.size());
        const trsp_status status = request.edge_mode
            ? trsp_route_edges(&call, network.edges.data(), edge_count, rules.data(), rule_count,
                               request.start, kStartPosition, request.end, kEndPosition, path, count)
            : trsp_route_vertices(&call, network.edges.data(), edge_count, rules.data(), rule_count,
                                  request.start, request.end, path, count);
        *message = trsp_status_message(status);
        return status == TRSP_OK ? 0 : -1;
    }
    const uint32_t edge_count = static_cast<uint32_t>(network.edges.size());
    const int32_t rule_count = static_cast<int32_t>(rules.size());
    if (request.edge_mode)
        return trsp_edge_wrapper(network.edges.data(), edge_count, rules.data(), rule_count, request.start,
                                 kStartPosition, request.end, kEndPosition, true, true, path, count, message);
    return trsp_node_wrapper(network.edges.data(), edge_count, rules.data(), rule_count, request.start,
                             request.end, true, true, path, count, message);
}

std::vector<path_element> engine_route(const GridNetwork &network, const std::vector<restriction> &rules,
                                       const Request &request, const char *what)
{
    path_element *path = nullptr;
    int32_t count = 0;
    const char *message = nullptr;
    if (call_engine(network, rules, request, &path, &count, &message) != 0)
        fail("engine, %s: no route (%s)", what, message ? message : "no message");
    std::vector<path_element> rows(path, path + count);
    free(path);
    return rows;
}

double total_cost(const std::vector<path_element> &rows)
{
    double total = 0.0;
    for (const path_element &row : rows)
        total += row.cost;
    return total;
}

bool same_cost(double a, double b)
{
    return std::fabs(a - b) <= kRelativeTolerance * std::fmax(1.0, std::fabs(b));
}

RouteCheck checked_route(const GridNetwork &network, const std::vector<restriction> &rules,
                         const std::vector<path_element> &rows, const char *what)
{
    RouteCheck check = check_vertex_route(network.edges, rules, network.start_vertex, network.end_vertex,
                                          rows.data(), rows.size());
    if (!check.problem.empty())
        fail("%s: the rows are no route from start to end: %s", what, check.problem.c_str());
    return check;
}

/*
 * Without two-edge chains the peer models every rule, so both must find
 * the same least cost, and every row must cost what the network says.
 * With them only the engine applies the chains: its rows are still
 * checked against all rules, the costs are only compared for the record.
 */
void check_answers(const GridNetwork &network, const std::vector<restriction> &one_via)
{
    const Request vertices{false, network.start_vertex, network.end_vertex};

    std::vector<path_element> engine_rows = engine_route(network, one_via, vertices, "one-via network");
    RouteCheck engine_check = checked_route(network, one_via, engine_rows, "engine, one-via network");
    if (engine_check.mispriced_rows)
        fail("engine, one-via network: %zu rows cost other than the network says; first %s",
             engine_check.mispriced_rows, engine_check.first_mispriced.c_str());

    EdgeExpandedPeer peer(network.edges.data(), network.edges.size(), one_via.data(), one_via.size(),
                          network.start_vertex, network.end_vertex);
    double peer_cost = peer.search();
    std::vector<path_element> peer_rows = peer.route();
    RouteCheck peer_check = checked_route(network, one_via, peer_rows, "peer, one-via network");
    if (peer_check.mispriced_rows || !same_cost(peer_check.total, peer_cost))
        fail("peer, one-via network: its route does not cost what it says (%.17g, %.17g)",
             peer_check.priced_total, peer_cost);
    if (!same_cost(engine_check.total, peer_cost))
        fail("one-via network: engine total %.17g, peer total %.17g", engine_check.total, peer_cost);
    printf("check, one-via network: engine and peer agree, total %.6f over %zu edges "
           "(peer %zu edges, %zu arcs)\n",
           engine_check.total, engine_rows.size() - 1, peer_rows.size() - 1, peer.arc_count());

    std::vector<path_element> full_rows = engine_route(network, network.restrictions, vertices,
                                                       "full network");
    RouteCheck full_check = checked_route(network, network.restrictions, full_rows, "engine, full network");
    EdgeExpandedPeer full_peer(network.edges.data(), network.edges.size(), network.restrictions.data(),
                               network.restrictions.size(), network.start_vertex, network.end_vertex);
    printf("check, full network: engine total %.6f over %zu edges, %zu rows priced other than "
           "their own chain says%s%s; peer (without the %zu two-edge chains) %.6f\n",
           full_check.total, full_rows.size() - 1, full_check.mispriced_rows,
           full_check.mispriced_rows ? ", first " : "", full_check.first_mispriced.c_str(),
           full_peer.unmodelled_rules(), full_peer.search());

    const Request edges{true, network.start_edge_id, network.end_edge_id};
    std::vector<path_element> edge_rows = engine_route(network, network.restrictions, edges, "edge to edge");
    if (edge_rows.front().vertex_id != -1 || edge_rows.front().edge_id != network.start_edge_id ||
        edge_rows.back().edge_id != network.end_edge_id)
        fail("engine, edge to edge: first row (%d, %d), last row edge %d; expected (-1, %d) and %d",
             edge_rows.front().vertex_id, edge_rows.front().edge_id, edge_rows.back().edge_id,
             network.start_edge_id, network.end_edge_id);
    printf("check, edge to edge: engine total %.6f over %zu rows\n", total_cost(edge_rows), edge_rows.size());
}

/* The shuffled table is the same network: the same least cost. */
void check_shuffled(const GridNetwork &network, const GridNetwork &shuffled)
{
    const double ordered = total_cost(engine_route(network, network.restrictions,
                                                   Request{false, network.start_vertex, network.end_vertex},
                                                   "ordered rows"));
    const double unordered = total_cost(
        engine_route(shuffled, shuffled.restrictions,
                     Request{false, shuffled.start_vertex, shuffled.end_vertex}, "shuffled rows"));
    if (!same_cost(unordered, ordered))
        fail("shuffled rows: engine total %.17g, ordered rows %.17g", unordered, ordered);
    printf("check, shuffled rows: the same total %.6f\n", unordered);
}

/* The 10 x 10 cost matrix: ten vertices drawn from the seed, every ordered
 * pair of two different ones. */
constexpr int kMatrixVertices = 10;

std::vector<int32_t> matrix_vertices(const GridNetwork &network, uint64_t seed)
{
    std::vector<int32_t> vertices;
    uint64_t state = seed * 0x9e3779b97f4a7c15ULL + 1;
    const uint64_t span = static_cast<uint64_t>(network.side) * network.side;
    while (static_cast<int>(vertices.size()) < kMatrixVertices)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int32_t v = static_cast<int32_t>((state >> 33) % span);
        if (std::find(vertices.begin(), vertices.end(), v) == vertices.end())
            vertices.push_back(v);
    }
    return vertices;
}

std::vector<trsp_request> matrix_requests(const std::vector<int32_t> &vertices)
{
    std::vector<trsp_request> requests;
    for (int32_t s : vertices)
        for (int32_t t : vertices)
            if (s != t)
                requests.push_back(trsp_request{s, t, 0.0, 0.0});
    return requests;
}

/* The engine's matrix totals in request order (+infinity without a route). */
std::vector<double> engine_matrix(const GridNetwork &network, const std::vector<restriction> &rules,
                                  const std::vector<trsp_request> &requests, int32_t threads)
{
    trsp_batch_result result{};
    int32_t failed = -1;
    const trsp_status status = trsp_route_batch(nullptr, network.edges.data(),
                                                static_cast<uint32_t>(network.edges.size()), rules.data(),
                                                static_cast<int32_t>(rules.size()), true, requests.data(),
                                                static_cast<int32_t>(requests.size()), false, threads,
                                                &result, &failed);
    if (status != TRSP_OK)
        fail("engine matrix: failed (%s, request %d)", trsp_status_message(status), failed);
    std::vector<double> totals;
    for (size_t i = 0; i < requests.size(); ++i)
        totals.push_back(result.found[i] ? result.agg_cost[i] : std::numeric_limits<double>::infinity());
    trsp_batch_free(&result);
    return totals;
}

/* The peer's matrix: one graph, one multi-target search per source. */
std::vector<double> peer_matrix(const GridNetwork &network, const std::vector<restriction> &rules,
                                const std::vector<int32_t> &vertices)
{
    EdgeExpandedPeer peer(network.edges.data(), network.edges.size(), rules.data(), rules.size());
    std::vector<double> totals;
    for (int32_t s : vertices)
    {
        std::vector<int32_t> targets;
        for (int32_t t : vertices)
            if (t != s)
                targets.push_back(t);
        std::vector<double> costs = peer.costs_from(s, targets);
        totals.insert(totals.end(), costs.begin(), costs.end());
    }
    return totals;
}

void check_matrix(const GridNetwork &network, const std::vector<restriction> &one_via,
                  const std::vector<int32_t> &vertices)
{
    const std::vector<trsp_request> requests = matrix_requests(vertices);
    const std::vector<double> engine = engine_matrix(network, one_via, requests, 1);
    const std::vector<double> threaded = engine_matrix(network, one_via, requests, 8);
    const std::vector<double> peer = peer_matrix(network, one_via, vertices);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (std::memcmp(&engine[i], &threaded[i], sizeof(double)) != 0)
            fail("matrix %d -> %d: 1 thread %.17g, 8 threads %.17g", requests[i].start_id, requests[i].end_id,
                 engine[i], threaded[i]);
        if (!(engine[i] == peer[i] || same_cost(engine[i], peer[i])))
            fail("matrix %d -> %d: engine %.17g, peer %.17g", requests[i].start_id, requests[i].end_id,
                 engine[i], peer[i]);
    }
    printf("check, one-via network: engine (1 and 8 threads) and peer agree on the %zu totals of the "
           "%d-vertex cost matrix\n",
           requests.size(), kMatrixVertices);
}

struct Case
{
    std::string name;
    std::function<void()> work;
};

/* The timed calls; each checks its own outcome, so no failed call is timed as a success. */
std::vector<Case> make_cases(const GridNetwork &network, const GridNetwork &shuffled,
                             const GridNetwork &long_chains, const std::vector<int32_t> &vertices)
{
    const std::vector<restriction> &rules = network.restrictions;
    const int32_t absent_vertex = -1; /* vertex ids start at 0 */
    auto engine_case = [](const GridNetwork &network, const char *side, Request request, bool absent_start,
                          bool exact_via_chains = false) {
        std::string name = std::string(side) + "/" + (absent_start ? kBuildCase : kWholeCase);
        return Case{name, [&network, request, absent_start, exact_via_chains, name] {
                        const std::vector<restriction> &rules = network.restrictions;
                        path_element *path = nullptr;
                        int32_t count = 0;
                        const char *message = nullptr;
                        int32_t code = call_engine(network, rules, request, &path, &count, &message,
                                                   exact_via_chains);
                        if (absent_start)
                        {
                            if (code != -1 || !message || strcmp(message, "Source Not Found") != 0)
                                fail("%s: expected -1 and \"Source Not Found\", got %d and \"%s\"",
                                     name.c_str(), code, message ? message : "");
                        }
                        else
                        {
                            if (code != 0)
                                fail("%s: no route (%s)", name.c_str(), message ? message : "");
                            free(path);
                        }
                    }};
    };
    auto peer_case = [&network, &rules](bool with_search) {
        return Case{std::string("peer/") + (with_search ? kWholeCase : kBuildCase),
                    [&network, &rules, with_search] {
                        EdgeExpandedPeer peer(network.edges.data(), network.edges.size(), rules.data(),
                                              rules.size(), network.start_vertex, network.end_vertex);
                        if (with_search && !(peer.search() < std::numeric_limits<double>::infinity()))
                            fail("peer: no route");
                        benchmark::DoNotOptimize(peer.arc_count());
                    }};
    };
    auto engine_matrix_case = [&network, &rules, &vertices](int32_t threads) {
        return Case{"engine_matrix_" + std::to_string(threads) + "/" + kWholeCase,
                    [&network, &rules, &vertices, threads] {
                        benchmark::DoNotOptimize(
                            engine_matrix(network, rules, matrix_requests(vertices), threads));
                    }};
    };
    const Request corners{false, network.start_vertex, network.end_vertex};
    const Request edges{true, network.start_edge_id, network.end_edge_id};
    const Request shuffled_vertices{false, shuffled.start_vertex, shuffled.end_vertex};
    const Request long_chain_corners{false, long_chains.start_vertex, long_chains.end_vertex};
    return {
        engine_case(network, "engine_vertex", Request{false, absent_vertex, network.end_vertex}, true),
        engine_case(network, "engine_vertex", corners, false),
        peer_case(false),
        peer_case(true),
        engine_case(network, "engine_edge", edges, false),
        engine_case(shuffled, "engine_vertex_shuffled", Request{false, absent_vertex, shuffled.end_vertex},
                    true),
        engine_case(shuffled, "engine_vertex_shuffled", shuffled_vertices, false),
        engine_case(long_chains, "engine_vertex_exact_chains",
                    Request{false, absent_vertex, long_chains.end_vertex}, true, true),
        engine_case(long_chains, "engine_vertex_exact_chains", long_chain_corners, false, true),
        engine_matrix_case(1),
        engine_matrix_case(8),
        Case{std::string("peer_matrix/") + kWholeCase,
             [&network, &rules, &vertices] {
                 benchmark::DoNotOptimize(peer_matrix(network, rules, vertices));
             }},
    };
}

/*
 * The engine may keep storage from one call to the next (a small rule
 * list, kept blocks with --memory-cache), so only a process's first call
 * allocates it.  Each case runs once before anything else, to show what
 * stays, and the peaks are those of later calls.
 */
void warm_up(const std::vector<Case> &cases, size_t edge_count)
{
    for (const Case &c : cases)
    {
        MemoryProbe probe;
        c.work();
        if (probe.live_bytes() > 0)
            printf("note: %s keeps %lld heap bytes (%.2f per edge) after its first call\n", c.name.c_str(),
                   probe.live_bytes(), static_cast<double>(probe.live_bytes()) / edge_count);
    }
}

void measure_peaks(const std::vector<Case> &cases, size_t edge_count, ResultsTable *table)
{
    for (const Case &c : cases)
    {
        MemoryProbe probe;
        c.work();
        long long peak = probe.peak_bytes();
        if (probe.live_bytes() > 0)
            fail("%s: %lld heap bytes still allocated after a second call", c.name.c_str(),
                 probe.live_bytes());
        table->set_peak_bytes(c.name, peak);
        bool is_build = c.name.size() > strlen(kBuildCase) &&
            c.name.compare(c.name.size() - strlen(kBuildCase), std::string::npos, kBuildCase) == 0;
        if (is_build && static_cast<double>(peak) / edge_count < kMinBuildBytesPerEdge)
            fail("%s allocated only %lld bytes: the request fails before the graph is built, "
                 "so it cannot time the build",
                 c.name.c_str(), peak);
    }
}

/* The policies --layouts compares, by the names its cases carry. */
struct NamedPolicy
{
    const char *name;
    trsp_engine::LocalityPolicy policy;
};
constexpr NamedPolicy kLayoutPolicies[] = {{"as_given", trsp_engine::LocalityPolicy::Never},
                                           {"renumbered", trsp_engine::LocalityPolicy::Always},
                                           {"default", trsp_engine::LocalityPolicy::WhenScattered}};

std::vector<path_element> policy_route(const GridNetwork &network, trsp_engine::LocalityPolicy policy,
                                       const char *what)
{
    const trsp_engine::LocalityPolicy before = trsp_engine::localityPolicy;
    trsp_engine::localityPolicy = policy;
    std::vector<path_element> rows = engine_route(network, network.restrictions,
                                                  Request{false, network.start_vertex, network.end_vertex},
                                                  what);
    trsp_engine::localityPolicy = before;
    return rows;
}

/* Every layout under every policy: the same rows bit for bit per layout,
 * the same least cost in every layout. */
void check_layouts(const std::vector<std::pair<GridLayout, GridNetwork>> &laid_out)
{
    const double reference = total_cost(
        policy_route(laid_out.front().second, trsp_engine::LocalityPolicy::Never, "rows as generated"));
    for (const auto &entry : laid_out)
    {
        const char *name = grid_layout_name(entry.first);
        const std::vector<path_element> given = policy_route(entry.second, trsp_engine::LocalityPolicy::Never,
                                                             name);
        for (const NamedPolicy &p : kLayoutPolicies)
        {
            const std::vector<path_element> rows = policy_route(entry.second, p.policy, name);
            if (rows.size() != given.size() ||
                std::memcmp(rows.data(), given.data(), rows.size() * sizeof(path_element)) != 0)
                fail("layout %s: the %s rows differ from the rows as given", name, p.name);
        }
        if (!same_cost(total_cost(given), reference))
            fail("layout %s: total %.17g, rows as generated %.17g", name, total_cost(given), reference);
    }
    printf("check, layouts: each gives the same rows under every policy and the same total %.6f\n",
           reference);
}

int run_layouts(const Settings &settings, const GridNetwork &network)
{
    std::vector<std::pair<GridLayout, GridNetwork>> laid_out;
    for (GridLayout layout : kAllGridLayouts)
        laid_out.emplace_back(layout, lay_out_grid_network(network, layout, settings.grid.seed));
    if (settings.checks)
        check_layouts(laid_out);
    trsp_set_memory_cache(settings.memory_cache_mib << 20);
    ResultsTable table(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                             : benchmark::ConsoleReporter::OO_Tabular);
    auto case_of = [](GridLayout layout, const NamedPolicy &p) {
        return std::string("layout_") + grid_layout_name(layout) + "_" + p.name + "/" + kWholeCase;
    };
    for (const auto &entry : laid_out)
        for (const NamedPolicy &p : kLayoutPolicies)
        {
            const GridNetwork *n = &entry.second;
            const trsp_engine::LocalityPolicy policy = p.policy;
            benchmark::RegisterBenchmark(case_of(entry.first, p).c_str(),
                                         [n, policy](benchmark::State &state) {
                                             trsp_engine::localityPolicy = policy;
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(
                                                     policy_route(*n, policy, "timed call").size());
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(kMinSecondsPerRepetition)
                ->Repetitions(settings.repetitions)
                ->ComputeStatistics(kFastestStatistic,
                                    [](const std::vector<double> &times) {
                                        return *std::min_element(times.begin(), times.end());
                                    })
                ->ReportAggregatesOnly(true);
        }
    benchmark::RunSpecifiedBenchmarks(&table);
    printf("\nwhole vertex call corner to corner, median ms (fastest); renumbered / as given\n");
    printf("%-12s %18s %18s %18s %10s %10s\n", "layout", "as given", "renumbered", "default", "ren/given",
           "default/best");
    for (const auto &entry : laid_out)
    {
        double median[3], fastest[3];
        for (int k = 0; k < 3; ++k)
        {
            median[k] = table.median_ms(case_of(entry.first, kLayoutPolicies[k]));
            fastest[k] = table.fastest_ms(case_of(entry.first, kLayoutPolicies[k]));
        }
        printf("%-12s %9.1f (%6.1f) %9.1f (%6.1f) %9.1f (%6.1f) %10.3f %10.3f\n",
               grid_layout_name(entry.first), median[0], fastest[0], median[1], fastest[1], median[2],
               fastest[2], median[1] / median[0], median[2] / std::min(median[0], median[1]));
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    /* The machine may be shared: interleave the repetitions of all cases
     * at random, so that a busy spell does not fall on one side only.  A
     * flag given on the command line comes later and wins. */
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    Settings settings;
    if (!parse_settings(argc, argv, &settings))
    {
        fputs(
            "usage: bench_engine [--side=N (2..46340)] [--seed=S] [--repetitions=R] "
            "[--skip-checks] [--locality=always|never] [--memory-cache=MiB] [--layouts] [benchmark flags]\n",
            stderr);
        return 2;
    }

    GridNetwork network = make_grid_network(settings.grid);
    std::vector<restriction> one_via;
    size_t chains = 0;
    for (const restriction &r : network.restrictions)
    {
        if (via_length(r) <= 1)
            one_via.push_back(r);
        else
            ++chains;
    }
    printf("grid %dx%d (seed %llu): %zu edges, %zu restrictions (%zu two-edge chains); "
           "vertex %d to vertex %d, edge %d to edge %d at %.2f and %.2f\n",
           settings.grid.side, settings.grid.side, static_cast<unsigned long long>(settings.grid.seed),
           network.edges.size(), network.restrictions.size(), chains, network.start_vertex,
           network.end_vertex, network.start_edge_id, network.end_edge_id, kStartPosition, kEndPosition);

    if (settings.layouts)
        return run_layouts(settings, network);

    /* The same network as a table in no particular order. */
    const GridNetwork shuffled = shuffle_grid_network(network, settings.grid.seed);
    const std::vector<int32_t> vertices = matrix_vertices(network, settings.grid.seed);
    /* The same network plus chains of 2 to 5 via edges at a share of the
     * intersections, for the exact via-chain search (its own states). */
    GridNetworkOptions long_chain_options = settings.grid;
    long_chain_options.long_chain_share = kLongChainShare;
    const GridNetwork long_chains = make_grid_network(long_chain_options);
    std::vector<Case> cases = make_cases(network, shuffled, long_chains, vertices);
    warm_up(cases, network.edges.size());
    if (settings.checks)
    {
        check_answers(network, one_via);
        check_shuffled(network, shuffled);
        check_matrix(network, one_via, vertices);
    }
    else
        printf("checks skipped: the answers below are not compared with anything\n");

    ResultsTable table(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                             : benchmark::ConsoleReporter::OO_Tabular);
    measure_peaks(cases, network.edges.size(), &table);
    trsp_set_memory_cache(settings.memory_cache_mib << 20);
    const double edge_count = static_cast<double>(network.edges.size());
    for (const Case &c : cases)
    {
        const long long peak = table.peak_bytes(c.name);
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [&c, peak, edge_count](benchmark::State &state) {
                                         for (auto _ : state)
                                             c.work();
                                         state.counters["peak_B_per_edge"] = static_cast<double>(peak) /
                                             edge_count;
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(kMinSecondsPerRepetition)
            ->Repetitions(settings.repetitions)
            ->ComputeStatistics(kFastestStatistic,
                                [](const std::vector<double> &times) {
                                    return *std::min_element(times.begin(), times.end());
                                })
            ->ReportAggregatesOnly(true);
    }
    benchmark::RunSpecifiedBenchmarks(&table);
    table.print_summary(stdout, network.edges.size());
    const double engine_1 = table.median_ms(std::string("engine_matrix_1/") + kWholeCase);
    const double engine_8 = table.median_ms(std::string("engine_matrix_8/") + kWholeCase);
    const double peer = table.median_ms(std::string("peer_matrix/") + kWholeCase);
    const double single = table.median_ms(std::string("engine_vertex/") + kWholeCase);
    const double exact_build = table.median_ms(std::string("engine_vertex_exact_chains/") + kBuildCase);
    const double exact_whole = table.median_ms(std::string("engine_vertex_exact_chains/") + kWholeCase);
    printf("\nexact via-chain search, long-chain variant (%zu restrictions), medians: build %.1f ms, "
           "search %.1f ms, build+search %.1f ms\n",
           long_chains.restrictions.size(), exact_build, exact_whole - exact_build, exact_whole);
    printf("\n%d-vertex cost matrix (%d routes, one multi-target search per source, build included), "
           "medians: engine %.1f ms on 1 thread, %.1f ms on 8 threads; Boost.Graph peer %.1f ms\n"
           "engine / peer: %.2f (1 thread), %.2f (8 threads); engine matrix / one engine vertex call: "
           "%.2f (1 thread), %.2f (8 threads)\n",
           kMatrixVertices, kMatrixVertices * (kMatrixVertices - 1), engine_1, engine_8, peer,
           engine_1 / peer, engine_8 / peer, engine_1 / single, engine_8 / single);
    benchmark::Shutdown();
    return 0;
}
