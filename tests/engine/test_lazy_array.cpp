// LazyArray, the array of the guided search that is blanked block by
// block as a search writes into it: against a plain vector that is filled
// whole at every reset, over runs of searches that write at random, at
// block edges and in a last block cut short, and across a change of size.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "search/lazy_array.h"

namespace
{
constexpr int32_t kBlank = -7;
constexpr size_t kBlock = LazyArray<int32_t>::kBlockEntries;

struct SearchRun
{
    const char *name;
    size_t size;      // entries in the array for this search
    size_t writes;    // random writes
    bool blockEdges;  // also the first and last entry of every block
};

// Each search in turn on one array, so each finds what the ones before
// left behind.
const SearchRun kRuns[] = {
    {"one block, cut short", kBlock / 2, 100, true},
    {"the same size again", kBlock / 2, 30, false},
    {"a few blocks, the last cut short", 5 * kBlock + 3, 2000, true},
    {"the same size, few writes", 5 * kBlock + 3, 10, false},
    {"the same size, no write", 5 * kBlock + 3, 0, false},
    {"the same size, every block", 5 * kBlock + 3, 0, true},
    {"whole blocks", 4 * kBlock, 5000, false},
    {"smaller again", 17, 40, true},
};

TEST(LazyArray, ReadsAsAnArrayFilledWithBlanksAtEveryReset)
{
    LazyArray<int32_t> lazy(kBlank);
    std::mt19937_64 draw(20270102);
    int32_t next = 0;
    for (const SearchRun &run : kRuns)
    {
        SCOPED_TRACE(run.name);
        lazy.reset(run.size);
        std::vector<int32_t> filled(run.size, kBlank);
        auto write = [&](size_t index) {
            if (filled[index] != kBlank)
                return;  // set() takes blank entries only
            filled[index] = next;
            lazy.set(index, next++);
        };
        std::uniform_int_distribution<size_t> pick(0, run.size - 1);
        for (size_t k = 0; k < run.writes; ++k)
            write(pick(draw));
        if (run.blockEdges)
            for (size_t first = 0; first < run.size; first += kBlock)
            {
                write(first);
                write(std::min(first + kBlock, run.size) - 1);
            }
        for (size_t index = 0; index < run.size; ++index)
            ASSERT_EQ(lazy[index], filled[index]) << "entry " << index;
    }
}
}  // namespace
