/*
 * Runs one load from the first checks to the printed summary. The path is linear: the file becomes
 * FileData, its ways become the Network, its relations are mapped onto that network, and the
 * results are copied into three new tables. Later steps read what earlier ones filled in, so the
 * order is fixed. Network and restrictions are complete in memory before BEGIN, which keeps the
 * transaction to the writing alone.
 */
#include "load.h"

#include "database.h"
#include "file_reader.h"
#include "load_error.h"
#include "network_builder.h"
#include "profile.h"
#include "restriction_mapper.h"
#include "summary.h"
#include "table_writer.h"

#include <string>
#include <vector>

namespace velmora_osm
{

void load(const Options &options)
{
    // Comes before the long phases, so that a signal during them is noticed at the interrupted()
    // checks below.
    install_interrupt_handlers();
    PhaseClock clock;
    Profile profile{options.mode};

    // Everything that can refuse the load is checked before the file is read.
    Database db{options.dsn};
    std::string schema = db.target_schema(options.schema);
    // The plain names serve the lookup of existing tables, the quoted ones the SQL text.
    // TableNames is filled by position, so edges, vertices, restrictions must keep this order.
    const std::vector<std::string> names = {options.prefix + "_edges", options.prefix + "_vertices",
                                            options.prefix + "_restrictions"};
    TableNames tables{schema + "." + db.quote_identifier(names[0]),
                      schema + "." + db.quote_identifier(names[1]),
                      schema + "." + db.quote_identifier(names[2])};
    if (!options.replace)
    {
        std::vector<std::string> existing = db.existing_relations(schema, names);
        if (!existing.empty())
        {
            throw LoadError("table " + existing[0] + " already exists (use --replace to replace the tables)");
        }
    }
    std::string geometry_type;
    if (options.geometry)
    {
        std::string postgis = db.postgis_schema();
        if (postgis.empty())
        {
            throw LoadError(std::string("--geometry needs the postgis extension in database \"") +
                            db.database_name() + "\" (CREATE EXTENSION postgis)");
        }
        // Qualified with the extension's schema, so the type is found even when that schema is not
        // on search_path.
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
    // Checked before BEGIN, so an interrupt while reading or building never gets as far as
    // dropping a table.
    if (interrupted())
        throw LoadError("interrupted");

    db.execute("BEGIN");
    if (options.replace)
    {
        // Without CASCADE, PostgreSQL refuses the drop, and the load fails, when a view or another
        // object still depends on one of these tables.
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
    // Indexes follow the copies because building one over a full table is cheaper than updating it
    // row by row.
    db.execute("CREATE INDEX ON " + tables.edges + " (source)");
    db.execute("CREATE INDEX ON " + tables.edges + " (target)");
    db.execute("CREATE INDEX ON " + tables.restrictions + " (target_id)");
    clock.lap("index");
    db.execute("ANALYZE " + tables.edges + ", " + tables.vertices + ", " + tables.restrictions);
    clock.lap("analyze");
    // The last point where the load can still be given up: after the commit the new tables stand.
    if (interrupted())
        throw LoadError("interrupted");
    db.commit();

    LoadSummary summary;
    summary.tables = tables.edges + ", " + tables.vertices + ", " + tables.restrictions;
    summary.profile = mode_name(options.mode);
    summary.counts = data.counts;
    summary.edges = network.edge_count();
    summary.vertices = network.vertex_count();
    // Counts every closed barrier, while barriers_closing below leaves out those where a single
    // way end lies.
    summary.closed_barriers = data.ways.closed_barriers.size();
    summary.barriers_closing = network.barriers_closing;
    summary.restrictions = &restrictions;
    summary.restrictions_apply = profile.has_restrictions();
    print_summary(summary, clock, options.verbose);
}

}  // namespace velmora_osm
