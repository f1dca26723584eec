/*
 * bench_point_batch.cpp
 *
 * Points between many places on the 1M-edge grid: a 10 x 10 batch of
 * random points on one thread against single point calls over the same
 * network, and the engine memory each added thread costs.  Prints the
 * ratio of the batch to one single call and the bytes per edge per added
 * thread (the peak memory the call reports).
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "grid_network.h"
#include "trsp_boundary.h"

namespace
{
// Made on the first call and kept for the whole run. The benchmarks call pointRequests, and
// through it this function, before their timing loops, so no timed iteration pays for making the
// grid.
const GridNetwork &network()
{
    static const GridNetwork grid = make_grid_network(GridNetworkOptions{});
    return grid;
}

/* Ten start and ten end points: random edges at random positions. */
std::vector<trsp_request> pointRequests()
{
    const GridNetwork &grid = network();
    std::vector<trsp_request> requests;
    uint64_t state = 12345;
    // The state starts from a constant, so each call of pointRequests yields the same requests and
    // the benchmarks compare like with like. The shift keeps the upper 31 bits, since the low bits
    // of such a generator modulo 2^64 repeat with short periods.
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    std::vector<trsp_request> starts(10), ends(10);
    for (auto *side : {&starts, &ends})
        for (trsp_request &point : *side)
        {
            point.start_id = grid.edges[next() % grid.edges.size()].id;
            point.start_pos = static_cast<double>(next() % 1000) / 1000.0;
        }
    // Requests come out grouped by start: start i with end j is number 10 * i + j, so the fifteen
    // iterations of BM_SinglePointCall take all ten ends of the first start and five of the
    // second.
    for (const trsp_request &s : starts)
        for (const trsp_request &e : ends)
            requests.push_back(trsp_request{s.start_id, e.start_id, s.start_pos, e.start_pos});
    return requests;
}

uint64_t runBatch(const std::vector<trsp_request> &requests, int32_t threads)
{
    const GridNetwork &grid = network();
    trsp_batch_result result{};
    int32_t failed = -1;
    trsp_call call{};
    const trsp_status status = trsp_route_batch(&call, grid.edges.data(),
                                                static_cast<uint32_t>(grid.edges.size()),
                                                grid.restrictions.data(),
                                                static_cast<int32_t>(grid.restrictions.size()), false,
                                                requests.data(), static_cast<int32_t>(requests.size()), true,
                                                threads, &result, &failed);
    if (status != TRSP_OK)
    {
        std::fprintf(stderr, "point batch failed: %s\n", trsp_status_message(status));
        std::exit(1);
    }
    // This releases the result; peak_memory sits in call and can still be read afterwards.
    trsp_batch_free(&result);
    return call.peak_memory;
}

void BM_SinglePointCall(benchmark::State &state)
{
    const GridNetwork &grid = network();
    const std::vector<trsp_request> requests = pointRequests();
    size_t k = 0;
    for (auto _ : state)
    {
        const trsp_request &r = requests[k++ % requests.size()];
        path_element *path = nullptr;
        int32_t count = 0;
        const char *message = nullptr;
        trsp_edge_wrapper(grid.edges.data(), static_cast<uint32_t>(grid.edges.size()),
                          grid.restrictions.data(), static_cast<int32_t>(grid.restrictions.size()),
                          r.start_id, r.start_pos, r.end_id, r.end_pos, true, true, &path, &count, &message);
        // The caller releases the path. It is reset to null in each iteration, and free does
        // nothing if the call leaves it so.
        std::free(path);
    }
}
BENCHMARK(BM_SinglePointCall)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_PointBatch10x10(benchmark::State &state)
{
    const std::vector<trsp_request> requests = pointRequests();
    for (auto _ : state)
        runBatch(requests, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_PointBatch10x10)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PointBatchMemoryPerThread(benchmark::State &state)
{
    const std::vector<trsp_request> requests = pointRequests();
    uint64_t one = 0, four = 0;
    for (auto _ : state)
    {
        one = runBatch(requests, 1);
        four = runBatch(requests, 4);
    }
    // Going from one to four threads adds three, hence the 3.0. On 1,000,000 edges a peak larger
    // by 24,000,000 bytes gives 8 bytes per edge per added thread. Converting before subtracting
    // lets a smaller four give a negative figure instead of wrapping as unsigned.
    state.counters["bytes_per_edge_per_added_thread"] = (static_cast<double>(four) -
                                                         static_cast<double>(one)) /
        3.0 / static_cast<double>(network().edges.size());
}
BENCHMARK(BM_PointBatchMemoryPerThread)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
