/*
 * The synthetic city is the loader benchmark's input: one seed must give
 * one file, the file must read back as written, and its restriction
 * relations must be well formed exactly where they are meant to be.
 */
#include <gtest/gtest.h>

#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "synthetic_city.h"

namespace
{

constexpr uint64_t kWays = 30000;

// The process id keeps test programs running at the same time apart, and name keeps the files of
// one process apart. The name comes last because its suffix tells write_city_osm() the format.
std::string temp_path(const std::string &name)
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/velmora_city_" + std::to_string(getpid()) + "_" + name;
}

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes one seed through generation, writing and reading back as raw bytes. The file is removed
// before returning, so only the string outlives the call.
std::string written(uint64_t seed, const std::string &name)
{
    CityOptions options;
    options.ways = kWays;
    options.seed = seed;
    const std::string path = temp_path(name);
    write_city_osm(make_synthetic_city(options), path);
    std::string bytes = file_bytes(path);
    std::remove(path.c_str());
    return bytes;
}

TEST(SyntheticCity, OneSeedOneFile)
{
    // The first two differ in file name but not in seed, so their equality also shows that the
    // path does not reach the contents.
    const std::string a = written(7, "a.osm.pbf"), b = written(7, "b.osm.pbf"), c = written(8, "c.osm.pbf");
    // file_bytes() gives an empty string for a file it can't open, and two empty strings would
    // compare equal below; the size check stops the test first.
    ASSERT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

/* What a file holds, as read back by libosmium. */
struct ReadBack : osmium::handler::Handler
{
    // The role is copied into a string because the relation lives in the reader's buffer, which is
    // gone once the file has been read.
    struct Member
    {
        osmium::item_type type;
        int64_t ref;
        std::string role;
    };
    struct Restriction
    {
        std::string value;
        std::vector<Member> members;
    };
    std::unordered_set<int64_t> nodes;
    std::unordered_map<int64_t, std::vector<int64_t>> ways;
    std::vector<Restriction> restrictions;
    uint64_t relations = 0, missing_way_nodes = 0;
    bool ordered = true;
    // Last id seen, by kind: 0 for nodes, 1 for ways, 2 for relations. Starting from 0 means the
    // first id of each kind must be positive.
    int64_t last_id[3] = {0, 0, 0};

    // Ids must rise strictly within a kind, so a duplicate counts as disorder: 5, 9, 9 clears the
    // flag at the second 9. Once false, ordered stays false.
    void check_order(int kind, int64_t id)
    {
        ordered = ordered && id > last_id[kind];
        last_id[kind] = id;
    }

    void node(const osmium::Node &node)
    {
        check_order(0, node.id());
        nodes.insert(node.id());
    }

    void way(const osmium::Way &way)
    {
        check_order(1, way.id());
        auto &refs = ways[way.id()];
        for (const auto &ref : way.nodes())
        {
            refs.push_back(ref.ref());
            // Adds 1 for each reference to a node not yet read, so it relies on nodes coming
            // before ways in the file. References are counted, not distinct nodes.
            missing_way_nodes += nodes.count(ref.ref()) == 0;
        }
    }

    void relation(const osmium::Relation &relation)
    {
        check_order(2, relation.id());
        relations++;
        // Relations of other types are counted for the total but not kept.
        if (std::string(relation.tags().get_value_by_key("type", "")) != "restriction")
            return;
        Restriction r;
        // A prefix test, so keys such as "restriction:conditional" match as well as plain
        // "restriction". If several tags match, the last one read supplies the value.
        for (const auto &tag : relation.tags())
            if (std::string(tag.key()).rfind("restriction", 0) == 0)
                r.value = tag.value();
        for (const auto &m : relation.members())
            r.members.push_back({m.type(), m.ref(), m.role()});
        restrictions.push_back(r);
    }

    /* Whether way `id` starts or ends at node `node`. */
    bool ends_at(int64_t id, int64_t node) const
    {
        // at() throws for an unknown id, so well_formed() looks up each way member before it asks
        // about ends.
        const auto &refs = ways.at(id);
        return refs.front() == node || refs.back() == node;
    }

    bool shares_end(int64_t a, int64_t b) const
    {
        const auto &x = ways.at(b);
        return ends_at(a, x.front()) || ends_at(a, x.back());
    }

    /* The tests a loader makes before it can use a restriction. */
    bool well_formed(const Restriction &r) const
    {
        static const std::set<std::string> values = {"no_left_turn",   "no_right_turn",   "no_straight_on",
                                                     "no_u_turn",      "no_entry",        "no_exit",
                                                     "only_left_turn", "only_right_turn", "only_straight_on",
                                                     "only_u_turn"};
        // Only the part before the first space is looked up, so "no_left_turn @ (07:00-09:00)" is
        // tested as "no_left_turn". Without a space, find() gives npos and substr() keeps the
        // whole value.
        if (!values.count(r.value.substr(0, r.value.find(' '))))
            return false;
        std::vector<int64_t> from, to, via_ways;
        // 0 stands for "no via node", which fits the positive ids that check_order() demands.
        int64_t via_node = 0;
        for (const Member &m : r.members)
        {
            const bool way = m.type == osmium::item_type::way;
            // Comes before the roles are sorted out, so a way absent from the file spoils the
            // restriction whatever its role. The final else below refuses the rest: a node as from
            // or to, a via node not in the file, or an unexpected role.
            if (way && !ways.count(m.ref))
                return false;
            if (m.role == "from" && way)
                from.push_back(m.ref);
            else if (m.role == "to" && way)
                to.push_back(m.ref);
            else if (m.role == "via" && way)
                via_ways.push_back(m.ref);
            else if (m.role == "via" && m.type == osmium::item_type::node && nodes.count(m.ref))
                via_node = m.ref;
            else
                return false;
        }
        // The two sides are equal when there is neither a via node nor a via way, and also when
        // there are both. Only restrictions with exactly one kind of via go on.
        if (from.empty() || to.empty() || (via_node == 0) == via_ways.empty())
            return false;
        // Every from and to way must have the via node as its first or last node; a way that
        // merely passes through it fails.
        if (via_node != 0)
        {
            for (int64_t w : from)
                if (!ends_at(w, via_node))
                    return false;
            for (int64_t w : to)
                if (!ends_at(w, via_node))
                    return false;
            return true;
        }
        /* Via ways in any order: chain them from the from way. */
        int64_t current = from.front();
        // Each round moves to a remaining via way that touches the current one and erases it, so
        // the loop ends. With from 1-2, via ways 3-4 and 2-3, and to 4-5, it picks 2-3, then 3-4,
        // and the to way meets it at 4.
        while (!via_ways.empty())
        {
            auto next = std::find_if(via_ways.begin(), via_ways.end(),
                                     [&](int64_t w) { return shares_end(current, w); });
            if (next == via_ways.end())
                return false;
            current = *next;
            via_ways.erase(next);
        }
        return shares_end(current, to.front());
    }
};

TEST(SyntheticCity, ReadsBackAsMade)
{
    CityOptions options;
    options.ways = kWays;
    options.seed = 3;
    const SyntheticCity city = make_synthetic_city(options);
    const std::string path = temp_path("read.osm.pbf");
    write_city_osm(city, path);
    ReadBack file;
    osmium::io::Reader reader{path};
    osmium::apply(reader, file);
    reader.close();
    std::remove(path.c_str());

    // The requested number is a minimum, so this is the one inexact count. Nodes and ways are held
    // by id, so a repeated id would make the sizes below fall short.
    EXPECT_GE(city.ways(), kWays);
    EXPECT_EQ(file.nodes.size(), city.nodes());
    EXPECT_EQ(file.ways.size(), city.ways());
    EXPECT_EQ(file.relations, city.relations());
    EXPECT_TRUE(file.ordered);
    EXPECT_EQ(file.missing_way_nodes, 0u);

    uint64_t broken = 0, restrictions = 0;
    for (const auto &feature : city.features)
    {
        if (feature.first.rfind("restriction broken: ", 0) == 0)
            broken += feature.second;
        if (feature.first.rfind("restriction ", 0) == 0 &&
            feature.first.find("conditional") == std::string::npos &&
            feature.first.find("mode-specific") == std::string::npos &&
            feature.first.find("except") == std::string::npos)
            restrictions += feature.second;
    }
    uint64_t ill_formed = 0;
    for (const auto &r : file.restrictions)
        ill_formed += !file.well_formed(r);
    EXPECT_EQ(file.restrictions.size(), restrictions);
    // Without this, a city with no broken restrictions would satisfy the comparison below with 0
    // on both sides.
    EXPECT_GT(broken, 0u);
    // The generator's tally of broken restrictions is set against the verdicts of well_formed(),
    // which sees only the file. Either a broken one that passes or a sound one that fails shifts
    // the total.
    EXPECT_EQ(ill_formed, broken);
}

TEST(SyntheticCity, HasEveryKind)
{
    // The seed keeps its default of 1, so the features found here are the same on every run.
    CityOptions options;
    options.ways = kWays;
    const SyntheticCity city = make_synthetic_city(options);
    // These must match the generator's feature names letter for letter, since they are looked up
    // as map keys.
    const char *const expected[] = {"highway=residential",
                                    "highway=unclassified",
                                    "highway=tertiary",
                                    "highway=secondary",
                                    "highway=primary",
                                    "highway=trunk",
                                    "highway=motorway",
                                    "highway=motorway_link",
                                    "highway=secondary_link",
                                    "highway=living_street",
                                    "highway=service",
                                    "highway=footway",
                                    "highway=cycleway",
                                    "highway=path",
                                    "highway=steps",
                                    "highway=track",
                                    "highway=pedestrian",
                                    "junction=roundabout",
                                    "junction=circular",
                                    "oneway=yes",
                                    "oneway=true",
                                    "oneway=1",
                                    "oneway=-1",
                                    "oneway=no",
                                    "oneway=reversible",
                                    "oneway:bicycle=no",
                                    "access=private",
                                    "access=no",
                                    "motor_vehicle=yes",
                                    "motor_vehicle=destination",
                                    "maxspeed number",
                                    "maxspeed mph",
                                    "maxspeed zone or country code",
                                    "maxspeed word or unreadable",
                                    "building",
                                    "landuse",
                                    "multipolygon",
                                    "route",
                                    "restriction no_left_turn",
                                    "restriction only_straight_on",
                                    "restriction no_entry",
                                    "restriction no_exit",
                                    "restriction only_u_turn",
                                    "restriction via 1 way",
                                    "restriction via 2 ways",
                                    "restriction via 5 ways",
                                    "restriction conditional",
                                    "restriction mode-specific",
                                    "restriction except",
                                    "restriction broken: missing member",
                                    "restriction broken: no via",
                                    "restriction broken: to-way not at the via node",
                                    "restriction broken: from-way passes the via node",
                                    "restriction broken: unknown value",
                                    "restriction broken: via ways not connected",
                                    "restriction broken: from member is a node"};
    // count() on a map is 0 or 1, so this checks that a feature was recorded, not how often. The
    // name is printed to show which one is absent.
    for (const char *feature : expected)
        EXPECT_GT(city.features.count(feature), 0u) << feature;
}

}  // namespace
