// PairTable, the open-addressing map from pairs of 32-bit numbers behind
// the via-chain automaton and the chain states: growth across the
// half-full boundary, keys that probe the same slots, the pairs whose
// packed keys lie next to the free-slot marker, and findOrInsert.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "memory/pair_table.h"

namespace
{

using Pair = std::pair<int32_t, int32_t>;

/* Every pair is found with its value, and the table is at most half full. */
void expectHolds(const PairTable<int32_t> &table, const std::vector<Pair> &pairs)
{
    ASSERT_EQ(table.size(), pairs.size());
    EXPECT_LE(2 * table.size(), table.slotCount());
    EXPECT_EQ(table.slotCount() & (table.slotCount() - 1), 0u) << table.slotCount();
    for (size_t k = 0; k < pairs.size(); ++k)
    {
        const int32_t *value = table.find(pairs[k].first, pairs[k].second);
        ASSERT_NE(value, nullptr) << "(" << pairs[k].first << ", " << pairs[k].second << ")";
        EXPECT_EQ(*value, static_cast<int32_t>(k));
    }
}

/* `count` pairs whose first probe is `slot` in a table of mask + 1 slots. */
std::vector<Pair> pairsProbing(size_t slot, size_t mask, size_t count)
{
    std::vector<Pair> pairs;
    for (int32_t i = 0; pairs.size() < count; ++i)
        if (pairTableSlot(packedPairKey(i, 3 * i + 1), mask) == slot)
            pairs.push_back({i, 3 * i + 1});
    return pairs;
}

TEST(PairTable, GrowsAcrossTheHalfFullBoundary)
{
    /* 32 entries fill the first 64 slots to half; the 33rd doubles them. */
    const struct
    {
        size_t count;
        size_t slots;
    } cases[] = {{1, 64}, {31, 64}, {32, 64}, {33, 128}, {64, 128}, {65, 256}, {5000, 16384}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.count);
        PairTable<int32_t> table;
        std::vector<Pair> pairs;
        for (size_t k = 0; k < c.count; ++k)
        {
            pairs.push_back({static_cast<int32_t>(k), static_cast<int32_t>(7 * k + 3)});
            table.insert(pairs.back().first, pairs.back().second, static_cast<int32_t>(k));
        }
        expectHolds(table, pairs);
        EXPECT_EQ(table.slotCount(), c.slots);
        /* Near misses: the same first or second number, or the pair swapped. */
        for (const Pair &p : pairs)
        {
            EXPECT_EQ(table.find(p.first, p.second + 1), nullptr);
            EXPECT_EQ(table.find(p.first + static_cast<int32_t>(c.count), p.second), nullptr);
            if (p.first != p.second)
            {
                EXPECT_EQ(table.find(p.second, p.first), nullptr);
            }
        }
    }
}

TEST(PairTable, KeysThatProbeTheSameSlotsStayApart)
{
    /* One run of colliding keys in the middle, and one that starts in the
     * last slot and wraps around to the first. */
    const size_t mask = PairTable<int32_t>::kMinSlots - 1;
    for (size_t slot : {size_t{17}, mask})
    {
        SCOPED_TRACE(slot);
        const std::vector<Pair> pairs = pairsProbing(slot, mask, 20);
        PairTable<int32_t> table;
        for (size_t k = 0; k < pairs.size(); ++k)
            table.insert(pairs[k].first, pairs[k].second, static_cast<int32_t>(k));
        ASSERT_EQ(table.slotCount(), PairTable<int32_t>::kMinSlots);
        expectHolds(table, pairs);
        /* An absent key of the same first slot walks the whole run. */
        const Pair absent = pairsProbing(slot, mask, pairs.size() + 1).back();
        EXPECT_EQ(table.find(absent.first, absent.second), nullptr);

        /* After growing, the run is spread over new slots, all still found. */
        std::vector<Pair> more = pairs;
        for (int32_t k = 0; more.size() < 200; ++k)
        {
            more.push_back({-k - 5, k});
            table.insert(more.back().first, more.back().second, static_cast<int32_t>(more.size() - 1));
        }
        expectHolds(table, more);
    }
}

TEST(PairTable, TheFreeSlotMarkerIsNeverTakenForAStoredKey)
{
    /* Pairs packing to 1 (the least key), to the largest keys, with -1 on
     * one side, and the extremes; (-1, -1) would pack to the marker. */
    const std::vector<Pair> pairs = {{0, 0},
                                     {0, -1},
                                     {-1, 0},
                                     {-1, -2},
                                     {-2, -1},
                                     {INT32_MIN, INT32_MAX},
                                     {INT32_MAX, INT32_MIN},
                                     {INT32_MAX, INT32_MAX},
                                     {INT32_MIN, INT32_MIN},
                                     {0, 1},
                                     {1, 0}};
    PairTable<int32_t> table;
    EXPECT_EQ(table.find(0, 0), nullptr) << "a table without slots";
    EXPECT_EQ(table.find(-1, -1), nullptr);
    table.reset(PairTable<int32_t>::kMinSlots);
    for (const Pair &p : pairs)
        EXPECT_EQ(table.find(p.first, p.second), nullptr) << "(" << p.first << ", " << p.second << ")";
    EXPECT_EQ(table.find(-1, -1), nullptr) << "a fresh table's free slots";

    for (size_t k = 0; k < pairs.size(); ++k)
        table.insert(pairs[k].first, pairs[k].second, static_cast<int32_t>(k));
    expectHolds(table, pairs);
    EXPECT_EQ(table.find(-1, -1), nullptr) << "a filled table's free slots";

    /* Emptied every way, nothing is found and the table can be used again. */
    const struct
    {
        const char *how;
        void (*empty)(PairTable<int32_t> &);
        size_t slots;
    } ways[] = {{"reset", [](PairTable<int32_t> &t) { t.reset(256); }, 256},
                {"clear", [](PairTable<int32_t> &t) { t.clear(); }, 0},
                {"release", [](PairTable<int32_t> &t) { t.release(); }, 0}};
    for (const auto &way : ways)
    {
        SCOPED_TRACE(way.how);
        way.empty(table);
        EXPECT_EQ(table.size(), 0u);
        EXPECT_EQ(table.slotCount(), way.slots);
        for (const Pair &p : pairs)
            EXPECT_EQ(table.find(p.first, p.second), nullptr);
        table.insert(0, -1, 41);
        ASSERT_NE(table.find(0, -1), nullptr);
        EXPECT_EQ(*table.find(0, -1), 41);
        EXPECT_EQ(table.find(0, 0), nullptr);
        for (size_t k = 0; k < pairs.size(); ++k)
            if (pairs[k] != Pair{0, -1})
                table.insert(pairs[k].first, pairs[k].second, static_cast<int32_t>(k));
    }
}

TEST(PairTable, FindOrInsertMakesAValueOnlyForANewPair)
{
    PairTable<int32_t> table;
    int32_t made = 0;
    auto make = [&] { return 1000 + made++; };
    /* Enough pairs to grow several times, each asked for twice. */
    for (int round = 0; round < 2; ++round)
        for (int32_t k = 0; k < 500; ++k)
        {
            SCOPED_TRACE(k);
            ASSERT_EQ(table.findOrInsert(k % 17, k, make), 1000 + k);
        }
    EXPECT_EQ(made, 500);
    EXPECT_EQ(table.size(), 500u);
    EXPECT_LE(2 * table.size(), table.slotCount());

    /* A throwing maker leaves the table as it was, also at the boundary
     * where the insertion would have grown it. */
    PairTable<int32_t> small;
    for (int32_t k = 0; k < 32; ++k)
        small.insert(k, k, k);
    EXPECT_THROW(small.findOrInsert(99, 99, []() -> int32_t { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(small.size(), 32u);
    EXPECT_EQ(small.slotCount(), 64u);
    EXPECT_EQ(small.find(99, 99), nullptr);
    EXPECT_EQ(small.findOrInsert(99, 99, [] { return 7; }), 7);
    EXPECT_EQ(small.slotCount(), 128u);
    for (int32_t k = 0; k < 32; ++k)
        EXPECT_EQ(small.findOrInsert(k, k, []() -> int32_t { throw std::runtime_error("made"); }), k);
}

}  // namespace
