// The loader's numbering: the radix sort against std::stable_sort, and
// the Hilbert keys checked as a curve (every step to a neighbouring cell).
#include "spatial_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace velmora_osm
{
namespace
{

std::vector<uint32_t> reference_order(const std::vector<uint64_t> &keys)
{
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

TEST(OrderByKey, MatchesAStableSort)
{
    std::mt19937_64 random(7);
    // Full 64-bit keys, a few distinct values (ties keep index order), keys
    // that differ only in one high digit, and none at all.
    std::vector<std::vector<uint64_t>> cases(4);
    for (int i = 0; i < 200000; ++i)
        cases[0].push_back(random());
    for (int i = 0; i < 50000; ++i)
        cases[1].push_back(random() % 5);
    for (int i = 0; i < 50000; ++i)
        cases[2].push_back((random() % 3) << 48 | 12345);
    for (const std::vector<uint64_t> &keys : cases)
    {
        EXPECT_EQ(order_by_key(keys), reference_order(keys));
    }
}

TEST(HilbertCurve, EveryStepGoesToANeighbouringCell)
{
    // A box of 2^16 x 2^16 location units maps each unit to one cell, so
    // the first 2^16 keys cover the 256 x 256 cells at the corner.
    osmium::Box box{osmium::Location{int32_t{0}, int32_t{0}},
                    osmium::Location{int32_t{65535}, int32_t{65535}}};
    HilbertCurve curve{box};
    const int side = 256;
    std::vector<int> cell_of_key(side * side, -1);
    for (int x = 0; x < side; ++x)
    {
        for (int y = 0; y < side; ++y)
        {
            uint64_t key = curve.key(osmium::Location{int32_t{x}, int32_t{y}});
            ASSERT_LT(key, uint64_t(side * side));
            ASSERT_EQ(cell_of_key[key], -1) << "two cells share key " << key;
            cell_of_key[key] = x * side + y;
        }
    }
    for (int key = 1; key < side * side; ++key)
    {
        int a = cell_of_key[key - 1], b = cell_of_key[key];
        EXPECT_EQ(std::abs(a / side - b / side) + std::abs(a % side - b % side), 1) << key;
    }
}

TEST(HilbertCurve, PlacesOutsideTheBoxGoToItsEdge)
{
    osmium::Box box{osmium::Location{1.0, 1.0}, osmium::Location{2.0, 2.0}};
    HilbertCurve curve{box};
    EXPECT_EQ(curve.key(osmium::Location{0.5, 0.5}), curve.key(osmium::Location{1.0, 1.0}));
    EXPECT_EQ(curve.key(osmium::Location{3.0, 1.0}), curve.key(osmium::Location{2.0, 1.0}));
}

}  // namespace
}  // namespace velmora_osm
