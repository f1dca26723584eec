// The sorted forms of IdMapper and NodeNumbering: every id is found at its
// value or rank, and ids below, between and above the stored ones, the
// extremes included, are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "graph/id_mapper.h"

namespace
{

// Each set is in ascending order without repeats, because the tests hand it to initSorted as it
// stands and take an id's position as its rank. Some neighbouring ids lie further apart than an
// int32_t difference can hold, such as -2000000000 and 2100000000 if only the ends are compared.
const std::vector<std::vector<int32_t>> kSortedIdSets = {
    {},
    {0},
    {INT32_MIN},
    {INT32_MAX},
    {-7, 3},
    {INT32_MIN, -1, 0, 1, INT32_MAX},
    {-2000000000, -5, 7, 2100000000},
    {2, 4, 6, 8, 10, 12, 14, 16, 18},
};

/* Ids next to the stored ones that are not stored. */
std::vector<int32_t> absentNeighbours(const std::vector<int32_t> &ids)
{
    std::vector<int32_t> probes = {INT32_MIN, -1, 0, 1, INT32_MAX};
    for (int32_t id : ids)
    {
        // The extremes have a neighbour on one side only; stepping past them would overflow a
        // signed int.
        if (id > INT32_MIN)
            probes.push_back(id - 1);
        if (id < INT32_MAX)
            probes.push_back(id + 1);
    }
    // A neighbour can itself be stored: for {INT32_MIN, -1, 0, 1, INT32_MAX} only INT32_MIN + 1,
    // -2, 2 and INT32_MAX - 1 remain. Repeats stay in and merely probe twice.
    std::vector<int32_t> absent;
    for (int32_t probe : probes)
        if (std::find(ids.begin(), ids.end(), probe) == ids.end())
            absent.push_back(probe);
    return absent;
}

TEST(IdMapper, SortedFormFindsEveryIdAndNoOther)
{
    for (const std::vector<int32_t> &ids : kSortedIdSets)
    {
        SCOPED_TRACE(::testing::PrintToString(ids));
        trsp_engine::EngineVector<std::pair<int32_t, int32_t>> pairs;
        // Values run 100, 103, 106 and so on, so a lookup that returned the position or the id
        // instead would fail.
        for (size_t k = 0; k < ids.size(); ++k)
            pairs.push_back({ids[k], static_cast<int32_t>(100 + 3 * k)});
        IdMapper mapper;
        mapper.initSorted(std::move(pairs));
        for (size_t k = 0; k < ids.size(); ++k)
            EXPECT_EQ(mapper.find(ids[k]), static_cast<int32_t>(100 + 3 * k)) << ids[k];
        for (int32_t id : absentNeighbours(ids))
            EXPECT_EQ(mapper.find(id), -1) << id;
    }
}

TEST(NodeNumbering, SortedFormFindsEveryIdAtItsRankAndNoOther)
{
    for (const std::vector<int32_t> &ids : kSortedIdSets)
    {
        SCOPED_TRACE(::testing::PrintToString(ids));
        NodeNumbering numbering;
        numbering.initSorted(trsp_engine::EngineVector<int32_t>(ids.begin(), ids.end()));
        // A wrong size ends the test here, before idOf is asked for ranks that may not exist.
        ASSERT_EQ(numbering.size(), static_cast<int32_t>(ids.size()));
        for (size_t k = 0; k < ids.size(); ++k)
        {
            EXPECT_EQ(numbering.find(ids[k]), static_cast<int32_t>(k)) << ids[k];
            EXPECT_EQ(numbering.idOf(static_cast<int32_t>(k)), ids[k]);
        }
        for (int32_t id : absentNeighbours(ids))
            EXPECT_EQ(numbering.find(id), -1) << id;
    }
}

}  // namespace
