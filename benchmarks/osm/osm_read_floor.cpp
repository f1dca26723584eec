/*
 * osm_read_floor: the least a loader must do with an OSM file, as the
 * loader benchmark's floor.  One pass with libosmium's Reader over nodes,
 * ways and relations, node locations kept in a flex_mem index, and the
 * location of every node of every way looked up and used.
 *
 *   osm_read_floor FILE
 *
 * Prints "nodes N ways N relations N way_nodes N missing N seconds S
 * peak_rss_kb K" on stdout.
 */
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

namespace
{

class Counter : public osmium::handler::Handler
{
public:
    uint64_t nodes = 0, ways = 0, relations = 0, way_nodes = 0, missing = 0;
    int64_t checksum = 0;

    void node(const osmium::Node &) { nodes++; }

    void way(const osmium::Way &way)
    {
        ways++;
        for (const osmium::NodeRef &ref : way.nodes())
        {
            way_nodes++;
            if (ref.location().valid())
                checksum += ref.location().x() ^ ref.location().y();
            else
                missing++;
        }
    }

    void relation(const osmium::Relation &relation)
    {
        relations++;
        checksum += static_cast<int64_t>(relation.members().size());
    }
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: osm_read_floor FILE\n");
        return 2;
    }
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    try
    {
        const auto start = std::chrono::steady_clock::now();
        Index index;
        osmium::handler::NodeLocationsForWays<Index> locations{index};
        locations.ignore_errors();
        Counter counter;
        osmium::io::Reader reader{argv[1]};
        osmium::apply(reader, locations, counter);
        reader.close();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf(
            "nodes %llu ways %llu relations %llu way_nodes %llu missing %llu seconds %.3f peak_rss_kb %ld"
            " checksum %lld\n",
            static_cast<unsigned long long>(counter.nodes), static_cast<unsigned long long>(counter.ways),
            static_cast<unsigned long long>(counter.relations),
            static_cast<unsigned long long>(counter.way_nodes),
            static_cast<unsigned long long>(counter.missing), seconds, usage.ru_maxrss,
            static_cast<long long>(counter.checksum));
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "osm_read_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
