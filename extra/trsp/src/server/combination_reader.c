/*
 * combination_reader.c
 *
 * Turns the rows of the caller's combinations query into vertex requests.
 * Columns are found by name once, on the first chunk.
 */
#include "trsp_server.h"

#include "catalog/pg_type_d.h"
#include "executor/spi.h"

/* Reads vertex pairs from a cursor by handing read_cursor two callbacks: one resolves and
   type-checks the columns, the other turns a row into a trsp_request using the column numbers the
   first one stored. */
typedef struct combination_columns
{
    int         source;
    int         target;
} combination_columns;

static void
fetch_combination_columns(TupleDesc desc, void *columns)
{
    combination_columns *c = columns;

    c->source = SPI_fnumber(desc, "source");
    c->target = SPI_fnumber(desc, "target");
    if (is_column_missing(c->source) || is_column_missing(c->target))
        ereport(ERROR,
                (errcode(ERRCODE_UNDEFINED_COLUMN),
                 errmsg("Error, combinations query must return columns 'source' and 'target'")));
    /* The type must be exactly int4 because fetch_combination decodes with DatumGetInt32, which
       would cut a wider integer short. */
    if (SPI_gettypeid(desc, c->source) != INT4OID || SPI_gettypeid(desc, c->target) != INT4OID)
        ereport(ERROR,
                (errcode(ERRCODE_DATATYPE_MISMATCH),
                 errmsg("Error, combinations columns 'source', 'target' must be of type int4")));
}

static void
fetch_combination(HeapTuple row, TupleDesc desc, const void *columns, void *record)
{
    const combination_columns *c = columns;
    trsp_request *r = record;

    r->start_id = DatumGetInt32(required_value(row, desc, c->source, "source"));
    r->end_id = DatumGetInt32(required_value(row, desc, c->target, "target"));
    /* A vertex request has no position on an edge, but duplicates are found by comparing whole
       records, so equal pairs need equal positions. */
    r->start_pos = 0.0;
    r->end_pos = 0.0;
}

trsp_request *
read_combinations(Portal cursor, int32 *count)
{
    combination_columns columns = {-1, -1};
    record_reader reader = {sizeof(trsp_request), &columns,
                            fetch_combination_columns, fetch_combination};

    return read_cursor(cursor, &reader, count);
}
