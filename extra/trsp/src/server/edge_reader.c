/*
 * edge_reader.c
 *
 * Turns the rows of the caller's edge query into edge records.  Columns are
 * found by name once, on the first chunk, so they may come in any order and
 * extra columns are ignored.
 */
#include "trsp_server.h"

#include "catalog/pg_type_d.h"
#include "executor/spi.h"
#include "utils/builtins.h"

/* Column numbers; -1 until looked up, and reverse_cost stays -1 unless used. */
typedef struct edge_columns
{
    int         id;
    int         source;
    int         target;
    int         cost;
    int         reverse_cost;
    bool        has_reverse_cost;
    Oid         id_type;
} edge_columns;

static void
fetch_edge_columns(TupleDesc desc, void *columns)
{
    edge_columns *c = columns;

    c->id = SPI_fnumber(desc, "id");
    c->source = SPI_fnumber(desc, "source");
    c->target = SPI_fnumber(desc, "target");
    c->cost = SPI_fnumber(desc, "cost");
    if (is_column_missing(c->id) || is_column_missing(c->source) ||
        is_column_missing(c->target) || is_column_missing(c->cost))
        ereport(ERROR,
                (errcode(ERRCODE_UNDEFINED_COLUMN),
                 errmsg("Error, query must return columns 'id', 'source', 'target' and 'cost'")));

    if (SPI_gettypeid(desc, c->source) != INT4OID ||
        SPI_gettypeid(desc, c->target) != INT4OID ||
        SPI_gettypeid(desc, c->cost) != FLOAT8OID)
        ereport(ERROR,
                (errcode(ERRCODE_DATATYPE_MISMATCH),
                 errmsg("Error, columns 'source', 'target' must be of type int4, 'cost' must be of type float8")));

    if (c->has_reverse_cost)
    {
        c->reverse_cost = SPI_fnumber(desc, "reverse_cost");
        if (is_column_missing(c->reverse_cost))
            ereport(ERROR,
                    (errcode(ERRCODE_UNDEFINED_COLUMN),
                     errmsg("Error, reverse_cost is used, but query did't return 'reverse_cost' column")));
        if (SPI_gettypeid(desc, c->reverse_cost) != FLOAT8OID)
            ereport(ERROR,
                    (errcode(ERRCODE_DATATYPE_MISMATCH),
                     errmsg("Error, columns 'reverse_cost' must be of type float8")));
    }

    /*
     * The id is read by its own type: a text or numeric id would otherwise
     * be taken as the bits of a pointer.  Tested last so that every query
     * the other tests reject keeps its message.
     */
    c->id_type = SPI_gettypeid(desc, c->id);
    if (c->id_type != INT4OID && c->id_type != INT2OID && c->id_type != INT8OID)
        ereport(ERROR,
                (errcode(ERRCODE_DATATYPE_MISMATCH),
                 errmsg("Error, column 'id' must be of type int4, int2 or int8"),
                 errdetail("The query returns 'id' as type %s.",
                           format_type_be(c->id_type))));
}

static int32
edge_id_value(Datum value, Oid type)
{
    int64       id;

    if (type == INT4OID)
        return DatumGetInt32(value);
    if (type == INT2OID)
        return DatumGetInt16(value);
    id = DatumGetInt64(value);
    if (id < PG_INT32_MIN || id > PG_INT32_MAX)
        ereport(ERROR,
                (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                 errmsg("Error, id " INT64_FORMAT " is out of range for type int4", id)));
    return (int32) id;
}

static void
fetch_edge(HeapTuple row, TupleDesc desc, const void *columns, void *record)
{
    const edge_columns *c = columns;
    edge       *e = record;

    e->id = edge_id_value(required_value(row, desc, c->id, "id"), c->id_type);
    e->source = DatumGetInt32(required_value(row, desc, c->source, "source"));
    e->target = DatumGetInt32(required_value(row, desc, c->target, "target"));
    e->cost = DatumGetFloat8(required_value(row, desc, c->cost, "cost"));

    /*
     * Without reverse costs every edge is one-way: the engine reads the
     * field, and -1 closes that direction.
     */
    if (c->reverse_cost != -1)
        e->reverse_cost = DatumGetFloat8(required_value(row, desc, c->reverse_cost,
                                                        "reverse_cost"));
    else
        e->reverse_cost = -1.0;
}

edge *
read_edges(Portal cursor, bool has_reverse_cost, int32 *count)
{
    edge_columns columns = {-1, -1, -1, -1, -1, has_reverse_cost, InvalidOid};
    record_reader reader = {sizeof(edge), &columns, fetch_edge_columns, fetch_edge};

    return read_cursor(cursor, &reader, count);
}
