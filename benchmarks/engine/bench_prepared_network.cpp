/*
 * bench_prepared_network: the prepared network of the generated grid.
 * Builds its image into a file (as the server writes one), maps the file
 * and opens it, then times the corner-to-corner vertex route on the
 * opened network against the reading call on the records, after checking
 * that both give the same rows.
 *
 *   bench_prepared_network [--side=N] [--seed=S] [--repetitions=R] [--file=PATH]
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "grid_network.h"

namespace
{
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 yields 3. The list must not be empty, which main ensures by
// running at least one repetition.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool writeToFile(void *context, const void *bytes, uint64_t length)
{
    // With an item size of 1, fwrite returns the number of bytes written, so a short write gives
    // false.
    return fwrite(bytes, 1, length, static_cast<FILE *>(context)) == length;
}

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "bench_prepared_network: %s\n", what);
    exit(EXIT_FAILURE);
}

/* A route's rows, freed; empty when there is none. */
std::vector<path_element> taken(trsp_status status, path_element *path, int32_t count)
{
    if (status != TRSP_OK)
        fail(trsp_status_message(status));
    // The rows are copied out before the buffer is freed. A null path with a count of 0 gives an
    // empty vector.
    std::vector<path_element> rows(path, path + count);
    free(path);
    return rows;
}
}  // namespace

int main(int argc, char **argv)
{
    GridNetworkOptions options;
    int repetitions = 5;
    std::string file = "/tmp/bench_prepared_network.image";
    for (int i = 1; i < argc; ++i)
    {
        // Each offset is the length of the option's prefix, 7 for --side=, so the conversion
        // starts right after the equals sign. Text that is not a number reads as 0, which for
        // repetitions is raised to 1.
        if (strncmp(argv[i], "--side=", 7) == 0)
            options.side = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--seed=", 7) == 0)
            options.seed = strtoull(argv[i] + 7, nullptr, 10);
        else if (strncmp(argv[i], "--repetitions=", 14) == 0)
            repetitions = std::max(1, atoi(argv[i] + 14));
        else if (strncmp(argv[i], "--file=", 7) == 0)
            file = argv[i] + 7;
        else
            fail("unknown argument");
    }
    const GridNetwork network = make_grid_network(options);
    const uint32_t edgeCount = static_cast<uint32_t>(network.edges.size());
    const int32_t ruleCount = static_cast<int32_t>(network.restrictions.size());

    std::vector<double> build, open, prepared, reading;
    trsp_network_summary summary{};
    for (int r = 0; r < repetitions; ++r)
    {
        // Each repetition truncates and rewrites the same file; the last image, with the summary
        // filled beside it, is the one mapped below.
        FILE *out = fopen(file.c_str(), "wb");
        if (out == nullptr)
            fail("cannot write the image file");
        auto start = std::chrono::steady_clock::now();
        const trsp_status built = trsp_network_build(nullptr, network.edges.data(), edgeCount,
                                                     network.restrictions.data(), ruleCount, TRSP_LANDMARKS_NONE,
                                                     &writeToFile, out, &summary);
        // fclose comes first in the condition so that the file is closed even after a failed
        // build, and because buffered bytes may fail to reach the file only at that point. The
        // sample is taken after it and so includes the flush.
        if (fclose(out) != 0 || built != TRSP_OK)
            fail("the build failed");
        build.push_back(secondsSince(start));
    }

    const int fd = ::open(file.c_str(), O_RDONLY);
    void *mapped = mmap(nullptr, summary.image_bytes, PROT_READ, MAP_SHARED, fd, 0);
    // mmap on a failed descriptor returns MAP_FAILED too, so both failures can be tested together
    // here.
    if (fd < 0 || mapped == MAP_FAILED)
        fail("cannot map the image");
    trsp_network *opened = nullptr;
    for (int r = 0; r < repetitions; ++r)
    {
        auto start = std::chrono::steady_clock::now();
        if (trsp_network_open(mapped, summary.image_bytes, &opened) != TRSP_OK)
            fail("the image does not open");
        open.push_back(secondsSince(start));
        // The last handle stays open for the routes: with five repetitions four are closed here
        // and the fifth is kept.
        if (r + 1 < repetitions)
            trsp_network_close(opened);
    }

    path_element *path = nullptr;
    int32_t count = 0;
    std::vector<path_element> preparedRows, readingRows;
    for (int r = 0; r < repetitions; ++r)
    {
        auto start = std::chrono::steady_clock::now();
        preparedRows = taken(trsp_network_route_vertices(nullptr, opened, network.start_vertex,
                                                         network.end_vertex, &path, &count),
                             path, count);
        prepared.push_back(secondsSince(start));
        start = std::chrono::steady_clock::now();
        readingRows = taken(trsp_route_vertices(nullptr, network.edges.data(), edgeCount,
                                                network.restrictions.data(), ruleCount, network.start_vertex,
                                                network.end_vertex, &path, &count),
                            path, count);
        reading.push_back(secondsSince(start));
    }
    // The sizes are compared first, so memcmp reads only as many elements as both lists hold.
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different. Only
    // the rows of the last repetition are compared, before any result is printed.
    if (preparedRows.size() != readingRows.size() ||
        memcmp(preparedRows.data(), readingRows.data(), readingRows.size() * sizeof(path_element)) != 0)
        fail("the prepared network's rows differ from the reading call's");
    // The network is closed while the mapping it was opened on still exists.
    trsp_network_close(opened);
    munmap(mapped, summary.image_bytes);
    ::close(fd);

    printf("grid %dx%d (seed %llu): %u edges, %d restrictions\n", options.side, options.side,
           static_cast<unsigned long long>(options.seed), edgeCount, ruleCount);
    printf("image: %llu bytes, %.1f bytes per edge\n", static_cast<unsigned long long>(summary.image_bytes),
           static_cast<double>(summary.image_bytes) / edgeCount);
    printf("medians of %d: build+write %.1f ms, open %.3f ms\n", repetitions, 1e3 * median(build),
           1e3 * median(open));
    printf("corner to corner: prepared %.1f ms, reading call (build included) %.1f ms\n", 1e3 * median(prepared),
           1e3 * median(reading));
    return 0;
}
