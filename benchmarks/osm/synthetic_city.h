/*
 * synthetic_city.h
 *
 * A seeded, city-like OpenStreetMap data set for the loader benchmark: a
 * warped street grid whose lines carry highway classes from residential
 * to trunk, motorways with their links, roundabouts, slip lanes, service
 * roads, footways and the other minor classes in shares close to a real
 * city's, buildings, land use and points of interest, bus routes, and
 * turn restriction relations of every kind, some of them broken on
 * purpose.  Node and way ids are sparse and handed out by tiles in a
 * random order, as years of mapping leave them.
 *
 * The data set is held as flat arrays (strings interned) and written out
 * by write_city_osm(); the same options always give the same file.
 */
#ifndef VELMORA_SYNTHETIC_CITY_H
#define VELMORA_SYNTHETIC_CITY_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CityOptions
{
    uint64_t ways = 1000000; /* about this many ways, never fewer */
    uint64_t seed = 1;
};

struct CityTag
{
    uint32_t key; /* into SyntheticCity::strings */
    uint32_t value;
};

struct CityMember
{
    char type;     /* 'n', 'w' or 'r' */
    bool external; /* ref is an id of an object outside the file */
    uint32_t role; /* into SyntheticCity::strings */
    int64_t ref;   /* index of the node or way, or the outside id */
};

struct SyntheticCity
{
    std::vector<std::string> strings;

    /* Locations in units of 1e-7 degrees, as OSM stores them. */
    std::vector<int32_t> node_lon, node_lat;
    std::vector<uint32_t> node_tag_first; /* nodes + 1 offsets into node_tags */
    std::vector<CityTag> node_tags;

    std::vector<uint32_t> way_node_first; /* ways + 1 offsets into way_nodes */
    std::vector<uint32_t> way_nodes;      /* node indexes */
    std::vector<uint32_t> way_tag_first;  /* ways + 1 offsets into way_tags */
    std::vector<CityTag> way_tags;

    std::vector<uint32_t> relation_member_first;
    std::vector<CityMember> relation_members;
    std::vector<uint32_t> relation_tag_first;
    std::vector<CityTag> relation_tags;

    /* Ids by index, and the indexes in ascending id order (the file's order). */
    std::vector<int64_t> node_id, way_id, relation_id;
    std::vector<uint32_t> node_order, way_order, relation_order;

    /* What was made, by feature ("highway=residential", "restriction via node",
     * "broken: missing member", ...): for the summary and the tests. */
    std::map<std::string, uint64_t> features;

    size_t nodes() const { return node_lon.size(); }
    size_t ways() const { return way_node_first.size() - 1; }
    size_t relations() const { return relation_member_first.size() - 1; }
};

SyntheticCity make_synthetic_city(const CityOptions &options);

/* Writes the city in the format the file name says (.osm.pbf, .osm, ...).
 * Throws what libosmium throws on failure. */
void write_city_osm(const SyntheticCity &city, const std::string &path);

#endif /* VELMORA_SYNTHETIC_CITY_H */
