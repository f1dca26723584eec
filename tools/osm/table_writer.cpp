/*
 * Creates the edge, vertex and restriction tables and fills them through binary COPY. Each copy
 * function hands Database::copy a source made by batches, which appends rows until a batch is full
 * and reports whether more remain. create_tables must run earlier in the same transaction, since
 * PostgreSQL accepts FREEZE only for a table created or truncated there. Binary rows carry no
 * column names, so fields must be added in the order and with the types of the CREATE TABLE.
 */
#include "table_writer.h"

#include <cstring>
#include <functional>
#include <memory>

namespace velmora_osm
{

namespace
{

constexpr size_t copy_batch_bytes = 256 << 10;

// Calls add(k, rows) for k = 0..count-1 in batches of about 256 kB.
template <typename AddRow>
std::function<bool(CopyRows *)> batches(size_t count, AddRow add)
{
    // A std::function may be copied, and each copy must go on from the same row, so the position
    // is shared and not held by value.
    auto next = std::make_shared<size_t>(0);
    return [count, add, next](CopyRows *rows) {
        // The size is tested before a row is added, so a batch may pass the limit by part of its
        // last row, but no row is split. A count of 0 returns false at once without rows.
        while (*next < count && rows->size() < copy_batch_bytes)
            add((*next)++, rows);
        return *next < count;
    };
}

}  // namespace

void create_tables(Database &db, const TableNames &t, const std::string &geometry_type)
{
    // Both stay empty without a geometry type, which leaves the column out; the geometry flag
    // given to the copy functions must agree.
    std::string edge_geometry, vertex_geometry;
    if (!geometry_type.empty())
    {
        edge_geometry = ", geom " + geometry_type + "(LineString, 4326)";
        vertex_geometry = ", geom " + geometry_type + "(Point, 4326)";
    }
    db.execute("CREATE TABLE " + t.edges +
               " (id int4, source int4, target int4, cost float8, reverse_cost float8,"
               " length_m float8, cost_s float8, reverse_cost_s float8, osm_way_id int8,"
               " highway text, name text, access text" +
               edge_geometry + ")");
    db.execute("CREATE TABLE " + t.vertices + " (id int4, osm_node_id int8, lon float8, lat float8" +
               vertex_geometry + ")");
    db.execute("CREATE TABLE " + t.restrictions +
               " (target_id int4, via_path text, to_cost float8, osm_relation_id int8,"
               " restriction text, condition text)");
}

void copy_edges(Database &db, const std::string &table, const RoutableWays &ways, const Network &net,
                const Profile &profile, bool geometry)
{
    db.copy("COPY " + table + " FROM STDIN WITH (FORMAT binary, FREEZE)",
            batches(net.edge_count(), [&](size_t k, CopyRows *rows) {
                // k is the place in the output order and e the edge's index in the network arrays.
                // Ids are k + 1, so they start at 1 and rise with the rows.
                uint32_t e = net.edge_order[k];
                uint32_t way = net.edge_way[e];
                double length = edge_length_m(ways, net, e);
                rows->start_row(geometry ? 13 : 12);
                rows->add_int4(static_cast<int32_t>(k + 1));
                // Source and target match the vertices table only while vertex_id[vertex_order[k]]
                // is k + 1, the id that copy_vertices writes.
                rows->add_int4(static_cast<int32_t>(net.vertex_id[net.edge_source[e]]));
                rows->add_int4(static_cast<int32_t>(net.vertex_id[net.edge_target[e]]));
                // A closed direction gets -1, here and in the costs in seconds below.
                rows->add_double(ways.forward[way] ? length : -1);
                rows->add_double(ways.backward[way] ? length : -1);
                rows->add_double(length);
                // Metres times 3.6 over km/h gives seconds: 100 m at 50 km/h is 7.2 s. The speed
                // is used as a divisor only where the direction is open.
                rows->add_double(ways.forward[way] ? length * 3.6 / ways.speed_forward_kmh[way] : -1);
                rows->add_double(ways.backward[way] ? length * 3.6 / ways.speed_backward_kmh[way] : -1);
                rows->add_int8(ways.osm_id[way]);
                const std::string &highway = profile.class_name(ways.highway_class[way]);
                rows->add_text(highway.data(), highway.size());
                // Only a way without a name tag gets NULL; an empty name has a begin and is
                // written as empty text.
                if (ways.name_begin[way] == no_index)
                {
                    rows->add_null();
                }
                else
                {
                    rows->add_text(ways.name_text.data() + ways.name_begin[way], ways.name_size[way]);
                }
                if (ways.access[way] == no_restriction)
                {
                    rows->add_null();
                }
                else
                {
                    const char *access = restricted_access_value(ways.access[way]);
                    rows->add_text(access, std::strlen(access));
                }
                if (geometry)
                {
                    // Both ends are inclusive, hence the + 1: refs 4 to 7 make 4 points. They are
                    // read in place, so an edge's refs must be contiguous.
                    rows->add_linestring(&ways.ref_location[net.edge_first_ref[e]],
                                         net.edge_last_ref[e] - net.edge_first_ref[e] + 1);
                }
            }));
}

void copy_vertices(Database &db, const std::string &table, const Network &net, bool geometry)
{
    db.copy("COPY " + table + " FROM STDIN WITH (FORMAT binary, FREEZE)",
            batches(net.vertex_count(), [&](size_t k, CopyRows *rows) {
                uint32_t v = net.vertex_order[k];
                // The point is a fifth column, there only if the table was created with a geometry
                // type.
                rows->start_row(geometry ? 5 : 4);
                rows->add_int4(static_cast<int32_t>(k + 1));
                rows->add_int8(net.vertex_node[v]);
                rows->add_double(net.vertex_location[v].lon());
                rows->add_double(net.vertex_location[v].lat());
                if (geometry)
                    rows->add_point(net.vertex_location[v]);
            }));
}

void copy_restrictions(Database &db, const std::string &table, const RestrictionResult &result)
{
    db.copy("COPY " + table + " FROM STDIN WITH (FORMAT binary, FREEZE)",
            batches(result.rows.size(), [&](size_t k, CopyRows *rows) {
                const RestrictionRow &row = result.rows[k];
                rows->start_row(6);
                rows->add_int4(static_cast<int32_t>(row.target_id));
                rows->add_text(row.via_path.data(), row.via_path.size());
                rows->add_double(forbidden_cost);
                rows->add_int8(row.osm_relation_id);
                rows->add_text(row.restriction.data(), row.restriction.size());
                // The flag decides on NULL, not the text, so an empty condition stays distinct
                // from an absent one.
                if (row.has_condition)
                {
                    rows->add_text(row.condition.data(), row.condition.size());
                }
                else
                {
                    rows->add_null();
                }
            }));
}

}  // namespace velmora_osm
