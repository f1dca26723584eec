/*
 * restrict_reader.c
 *
 * Turns the rows of the caller's restriction query into restriction
 * records.  Like the edge reader, columns are found by name once, on the
 * first chunk.
 */
#include "trsp_server.h"

#include "catalog/pg_type_d.h"
#include "executor/spi.h"

#include "via_path.h"

/* Column numbers; -1 until looked up. */
typedef struct restrict_columns
{
    int         target_id;
    int         via_path;
    int         to_cost;
} restrict_columns;

/* Resolves the three columns by name and stores their numbers through the untyped pointer, which
   must point at a restrict_columns. */
static void
fetch_restrict_columns(TupleDesc desc, void *columns)
{
    restrict_columns *c = columns;

    c->target_id = SPI_fnumber(desc, "target_id");
    c->via_path = SPI_fnumber(desc, "via_path");
    c->to_cost = SPI_fnumber(desc, "to_cost");
    if (is_column_missing(c->target_id) || is_column_missing(c->via_path) ||
        is_column_missing(c->to_cost))
        ereport(ERROR,
                (errcode(ERRCODE_UNDEFINED_COLUMN),
                 errmsg("Error, restriction query must return columns 'target_id', 'via_path' and 'to_cost'")));

    /* Types must match exactly and nothing is coerced: a target_id of type int8 raises the error
       even if its values would fit int4. The test comes after the missing-column test, so it works
       with column numbers that were found. */
    if (SPI_gettypeid(desc, c->target_id) != INT4OID ||
        SPI_gettypeid(desc, c->via_path) != TEXTOID ||
        SPI_gettypeid(desc, c->to_cost) != FLOAT8OID)
        ereport(ERROR,
                (errcode(ERRCODE_DATATYPE_MISMATCH),
                 errmsg("Error, restriction columns 'target_id' must be of type int4, 'via_path' must be of type text, 'to_cost' must be of type float8")));
}

static void
fetch_restrict(HeapTuple row, TupleDesc desc, const void *columns, void *record)
{
    const restrict_columns *c = columns;
    restriction *r = record;
    char       *via_path;
    const char *bad_item;
    int         slot;

    /* Every slot is preset, so the early return for a NULL via_path leaves a record whose via
       slots are all -1. */
    for (slot = 0; slot < TRSP_MAX_VIA; slot++)
        r->via[slot] = -1;
    r->target_id = DatumGetInt32(required_value(row, desc, c->target_id, "target_id"));
    r->to_cost = DatumGetFloat8(required_value(row, desc, c->to_cost, "to_cost"));

    /* A NULL via_path is a restriction without via edges. */
    via_path = SPI_getvalue(row, desc, c->via_path);
    if (via_path == NULL)
        return;
    /* target_id is already in the record at this point, and the error detail relies on that. */
    if (via_path_split(via_path, r->via, &bad_item) != VIA_PATH_OK)
        ereport(ERROR,
                (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                 errmsg("Error, via_path item \"%s\" is out of range for type int4",
                        bad_item),
                 errdetail("The restriction on target_id %d lists it.", r->target_id)));
    /* SPI_getvalue returns a palloc'd string; freeing it here keeps a long restriction query from
       piling up one string per row. */
    pfree(via_path);
}

restriction *
read_restrictions(Portal cursor, int32 *count)
{
    /* The reader holds a pointer to this local, so the column numbers last for this one
       read_cursor call and are looked up afresh for the next query. */
    restrict_columns columns = {-1, -1, -1};
    record_reader reader = {sizeof(restriction), &columns,
                            fetch_restrict_columns, fetch_restrict};

    return read_cursor(cursor, &reader, count);
}
