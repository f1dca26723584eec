// velmora-osm: reads an OpenStreetMap file and loads its routable streets
// and turn restrictions into PostgreSQL in one transaction.
#include "database.h"
#include "network_builder.h"
#include "options.h"
#include "profile.h"
#include "progress.h"
#include "restriction_mapper.h"
#include "restriction_reader.h"
#include "summary.h"
#include "way_reader.h"

#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/dense_file_array.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace velmora_osm {

namespace {

using NodeId = osmium::unsigned_object_id_type;
using MemoryIndex = osmium::index::map::FlexMem<NodeId, osmium::Location>;
using FileIndex = osmium::index::map::DenseFileArray<NodeId, osmium::Location>;

constexpr size_t copy_batch_bytes = 1 << 20;

struct FileData {
    RoutableWays ways;
    std::vector<RestrictionRelation> relations;
    ReadCounts counts;
};

// One pass reads nodes, ways and relations: the node locations go into
// index, the routable ways keep theirs, and restriction relations (which
// come last in a sorted file) are resolved after the pass.
template <typename Index>
void read_with_index(const Options& options, const Profile& profile, Index& index,
                     FileData* data) {
    // Files edited by hand may use negative node ids; they get their own index.
    MemoryIndex negative_ids;
    osmium::handler::NodeLocationsForWays<Index, MemoryIndex> locations{index, negative_ids};
    locations.ignore_errors();  // a way's missing node cuts the way; counted there
    WayReader way_reader{profile, &data->ways, &data->counts};
    RestrictionReader restriction_reader{profile, &data->relations, &data->counts};

    osmium::io::Reader reader{options.input_file};
    ReadProgress progress{reader.file_size(), stderr_is_terminal()};
    while (osmium::memory::Buffer buffer = reader.read()) {
        if (interrupted()) throw LoadError("interrupted");
        progress.update(reader.offset());
        osmium::apply(buffer, locations, way_reader, restriction_reader);
    }
    reader.close();
    progress.done();
}

void read_input(const Options& options, const Profile& profile, FileData* data) {
    try {
        if (options.node_cache.empty()) {
            MemoryIndex index;
            read_with_index(options, profile, index, data);
            return;
        }
        int fd = ::open(options.node_cache.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
            throw LoadError("cannot create node cache " + options.node_cache + ": " +
                            std::strerror(errno));
        }
        struct RemoveCache {
            int fd;
            const std::string& path;
            ~RemoveCache() {
                ::close(fd);
                ::unlink(path.c_str());
            }
        } remove_cache{fd, options.node_cache};
        FileIndex index{fd};
        read_with_index(options, profile, index, data);
    } catch (const LoadError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw LoadError("cannot read " + options.input_file + ": " + e.what());
    }
}

struct TableNames {
    std::string edges, vertices, restrictions;  // qualified and quoted
};

void create_tables(Database& db, const TableNames& t, const std::string& geometry_type) {
    std::string edge_geometry, vertex_geometry;
    if (!geometry_type.empty()) {
        edge_geometry = ", geom " + geometry_type + "(LineString, 4326)";
        vertex_geometry = ", geom " + geometry_type + "(Point, 4326)";
    }
    db.execute("CREATE TABLE " + t.edges +
               " (id int4, source int4, target int4, cost float8, reverse_cost float8,"
               " length_m float8, cost_s float8, reverse_cost_s float8, osm_way_id int8,"
               " highway text, name text" + edge_geometry + ")");
    db.execute("CREATE TABLE " + t.vertices +
               " (id int4, osm_node_id int8, lon float8, lat float8" + vertex_geometry + ")");
    db.execute("CREATE TABLE " + t.restrictions +
               " (target_id int4, via_path text, to_cost float8, osm_relation_id int8,"
               " restriction text, condition text)");
}

// Calls add(k, rows) for k = 0..count-1 in batches of about a megabyte.
template <typename AddRow>
std::function<bool(CopyRows*)> batches(size_t count, AddRow add) {
    auto next = std::make_shared<size_t>(0);
    return [count, add, next](CopyRows* rows) {
        while (*next < count && rows->size() < copy_batch_bytes) add((*next)++, rows);
        return *next < count;
    };
}

void copy_edges(Database& db, const std::string& table, const RoutableWays& ways,
                const Network& net, const Profile& profile, bool geometry) {
    db.copy("COPY " + table + " FROM STDIN WITH (FORMAT binary, FREEZE)",
            batches(net.edge_count(), [&](size_t k, CopyRows* rows) {
                uint32_t e = net.edge_order[k];
                uint32_t way = net.edge_way[e];
                double length = net.edge_length_m[e];
                rows->start_row(geometry ? 12 : 11);
                rows->add_int4(static_cast<int32_t>(k + 1));
                rows->add_int4(static_cast<int32_t>(net.vertex_id[net.edge_source[e]]));
                rows->add_int4(static_cast<int32_t>(net.vertex_id[net.edge_target[e]]));
                rows->add_double(ways.forward[way] ? length : -1);
                rows->add_double(ways.backward[way] ? length : -1);
                rows->add_double(length);
                rows->add_double(ways.forward[way] ? length * 3.6 / ways.speed_forward_kmh[way] : -1);
                rows->add_double(ways.backward[way] ? length * 3.6 / ways.speed_backward_kmh[way] : -1);
                rows->add_int8(ways.osm_id[way]);
                const std::string& highway = profile.class_name(ways.highway_class[way]);
                rows->add_text(highway.data(), highway.size());
                if (ways.name_begin[way] == no_index) {
                    rows->add_null();
                } else {
                    rows->add_text(ways.name_text.data() + ways.name_begin[way], ways.name_size[way]);
                }
                if (geometry) {
                    rows->add_linestring(&ways.ref_location[net.edge_first_ref[e]],
                                         net.edge_last_ref[e] - net.edge_first_ref[e] + 1);
                }
            }));
}

void copy_vertices(Database& db, const std::string& table, const Network& net, bool geometry) {
    db.copy("COPY " + table + " FROM STDIN WITH (FORMAT binary, FREEZE)",
            batches(net.vertex_count(), [&](size_t k, CopyRows* rows) {
                uint32_t v = net.vertex_order[k];
                rows->start_row(geometry ? 5 : 4);
                rows->add_int4(static_cast<int32_t>(k + 1));
                rows->add_int8(net.vertex_node[v]);
                rows->add_double(net.vertex_location[v].lon());
                rows->add_double(net.vertex_location[v].lat());
                if (geometry) rows->add_point(net.vertex_location[v]);
            }));
}

void copy_restrictions(Database& db, const std::string& table, const RestrictionResult& result) {
    db.copy("COPY " + table + " FROM STDIN WITH (FORMAT binary, FREEZE)",
            batches(result.rows.size(), [&](size_t k, CopyRows* rows) {
                const RestrictionRow& row = result.rows[k];
                rows->start_row(6);
                rows->add_int4(static_cast<int32_t>(row.target_id));
                rows->add_text(row.via_path.data(), row.via_path.size());
                rows->add_double(forbidden_cost);
                rows->add_int8(row.osm_relation_id);
                rows->add_text(row.restriction.data(), row.restriction.size());
                if (row.has_condition) {
                    rows->add_text(row.condition.data(), row.condition.size());
                } else {
                    rows->add_null();
                }
            }));
}

int run(const Options& options) {
    install_interrupt_handlers();
    PhaseClock clock;
    Profile profile{options.mode};

    // Everything that can refuse the load is checked before the file is read.
    Database db{options.dsn};
    std::string schema = db.target_schema(options.schema);
    const std::vector<std::string> names = {options.prefix + "_edges", options.prefix + "_vertices",
                                            options.prefix + "_restrictions"};
    TableNames tables{schema + "." + db.quote_identifier(names[0]),
                      schema + "." + db.quote_identifier(names[1]),
                      schema + "." + db.quote_identifier(names[2])};
    if (!options.replace) {
        std::vector<std::string> existing = db.existing_relations(schema, names);
        if (!existing.empty()) {
            throw LoadError("table " + existing[0] + " already exists (use --replace to replace the tables)");
        }
    }
    std::string geometry_type;
    if (options.geometry) {
        std::string postgis = db.postgis_schema();
        if (postgis.empty()) {
            throw LoadError(std::string("--geometry needs the postgis extension in database \"") +
                            db.database_name() + "\" (CREATE EXTENSION postgis)");
        }
        geometry_type = postgis + ".geometry";
    }

    FileData data;
    read_input(options, profile, &data);
    clock.lap("read");
    Network network;
    build_network(data.ways, &network);
    clock.lap("split");
    RestrictionResult restrictions;
    map_restrictions(data.relations, data.ways, network, &restrictions);
    clock.lap("restrictions");
    if (interrupted()) throw LoadError("interrupted");

    db.execute("BEGIN");
    if (options.replace) {
        db.execute("DROP TABLE IF EXISTS " + tables.edges + ", " + tables.vertices + ", " +
                   tables.restrictions);
    }
    create_tables(db, tables, geometry_type);
    copy_edges(db, tables.edges, data.ways, network, profile, options.geometry);
    copy_vertices(db, tables.vertices, network, options.geometry);
    copy_restrictions(db, tables.restrictions, restrictions);
    clock.lap("copy");
    // PostgreSQL's bulk-loading advice: more memory for the index builds.
    db.execute("SET LOCAL maintenance_work_mem = '256MB'");
    db.execute("CREATE INDEX ON " + tables.edges + " (source)");
    db.execute("CREATE INDEX ON " + tables.edges + " (target)");
    db.execute("CREATE INDEX ON " + tables.restrictions + " (target_id)");
    clock.lap("index");
    db.execute("ANALYZE " + tables.edges + ", " + tables.vertices + ", " + tables.restrictions);
    clock.lap("analyze");
    if (interrupted()) throw LoadError("interrupted");
    db.commit();

    LoadSummary summary;
    summary.tables = tables.edges + ", " + tables.vertices + ", " + tables.restrictions;
    summary.profile = mode_name(options.mode);
    summary.counts = data.counts;
    summary.edges = network.edge_count();
    summary.vertices = network.vertex_count();
    summary.restrictions = &restrictions;
    summary.restrictions_apply = profile.has_restrictions();
    print_summary(summary, clock, options.verbose);
    return 0;
}

}  // namespace

}  // namespace velmora_osm

int main(int argc, char* argv[]) {
    using namespace velmora_osm;
    Options options = parse_options(argc, argv);
    try {
        return run(options);
    } catch (const LoadError& e) {
        if (interrupted()) {
            std::fprintf(stderr, "velmora-osm: interrupted\nvelmora-osm: nothing was loaded\n");
            return 128 + interrupt_signal();
        }
        std::fprintf(stderr, "velmora-osm: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmora-osm: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-osm: %s\n", e.what());
    }
    std::fprintf(stderr, "velmora-osm: nothing was loaded\n");
    return 1;
}
