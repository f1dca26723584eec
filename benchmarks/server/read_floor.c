/*
 * read_floor.c
 *
 * bench_read_floor(edges_sql, has_reverse_cost, restrictions_sql): reads
 * the edge query and then the restriction query the way the extension's
 * readers do, keeps nothing and returns the number of rows read.  No path
 * request can read its input faster, so its time is the floor a call is
 * measured against.  Loaded by the server benchmark into its throwaway
 * cluster only.
 *
 * What it repeats, and must keep repeating: SPI_prepare, a read-only
 * cursor, fetches of TRSP_FETCH_CHUNK rows, columns looked up by name on
 * the first chunk, SPI_getbinval (with its NULL flag) of every column the
 * readers take as a value, SPI_getvalue of via_path, and each chunk freed
 * before the next fetch.  What it leaves out is the readers' own work:
 * type checks, copying into records, splitting via_path.
 */
#include "postgres.h"

#include "executor/spi.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "utils/builtins.h"

/* For TRSP_FETCH_CHUNK: the floor fetches in the readers' chunks. */
#include "trsp_server.h"

PG_MODULE_MAGIC;

PGDLLEXPORT Datum bench_read_floor(PG_FUNCTION_ARGS);

PG_FUNCTION_INFO_V1(bench_read_floor);

#define MAX_VALUE_COLUMNS 5

/* The columns one query's rows are read by, in the readers' order. */
typedef struct floor_columns
{
    const char *value_names[MAX_VALUE_COLUMNS];
    int         value_count;
    const char *text_name;      /* read as text, or NULL */
} floor_columns;

static Portal
open_read_only_cursor(const char *sql)
{
    SPIPlanPtr  plan = SPI_prepare(sql, 0, NULL);
    Portal      cursor;

    if (plan == NULL)
        elog(ERROR, "bench_read_floor: SPI_prepare failed: %s",
             SPI_result_code_string(SPI_result));
    cursor = SPI_cursor_open(NULL, plan, NULL, NULL, true);
    if (cursor == NULL)
        elog(ERROR, "bench_read_floor: SPI_cursor_open failed");
    return cursor;
}

static int
column_number(TupleDesc desc, const char *name)
{
    int         column = SPI_fnumber(desc, name);

    if (column == SPI_ERROR_NOATTRIBUTE)
        ereport(ERROR,
                (errcode(ERRCODE_UNDEFINED_COLUMN),
                 errmsg("bench_read_floor: the query returns no column \"%s\"", name)));
    return column;
}

static int64
read_rows(Portal cursor, const floor_columns *spec)
{
    int         value_columns[MAX_VALUE_COLUMNS];
    int         text_column = -1;
    bool        columns_found = false;
    int64       rows = 0;

    for (;;)
    {
        TupleDesc   desc;
        uint64      fetched;
        uint64      t;
        int         k;

        CHECK_FOR_INTERRUPTS();
        SPI_cursor_fetch(cursor, true, TRSP_FETCH_CHUNK);
        desc = SPI_tuptable->tupdesc;
        if (!columns_found)
        {
            for (k = 0; k < spec->value_count; k++)
                value_columns[k] = column_number(desc, spec->value_names[k]);
            if (spec->text_name != NULL)
                text_column = column_number(desc, spec->text_name);
            columns_found = true;
        }

        fetched = SPI_processed;
        for (t = 0; t < fetched; t++)
        {
            HeapTuple   row = SPI_tuptable->vals[t];
            bool        isnull;

            for (k = 0; k < spec->value_count; k++)
            {
                (void) SPI_getbinval(row, desc, value_columns[k], &isnull);
                if (isnull)
                    ereport(ERROR,
                            (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                             errmsg("%s contains a null value", spec->value_names[k])));
            }
            if (text_column != -1)
            {
                char       *text = SPI_getvalue(row, desc, text_column);

                if (text != NULL)
                    pfree(text);
            }
        }
        SPI_freetuptable(SPI_tuptable);
        rows += (int64) fetched;
        if (fetched == 0)
            break;
    }
    SPI_cursor_close(cursor);
    return rows;
}

Datum
bench_read_floor(PG_FUNCTION_ARGS)
{
    floor_columns edge_spec = {{"id", "source", "target", "cost", "reverse_cost"}, 4, NULL};
    const floor_columns restriction_spec = {{"target_id", "to_cost"}, 2, "via_path"};
    char       *edges_sql;
    char       *restrictions_sql = NULL;
    int64       rows;

    if (PG_ARGISNULL(0) || PG_ARGISNULL(1))
        ereport(ERROR,
                (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                 errmsg("bench_read_floor: edges_sql and has_reverse_cost may not be NULL")));
    edges_sql = text_to_cstring(PG_GETARG_TEXT_PP(0));
    if (PG_GETARG_BOOL(1))
        edge_spec.value_count = 5;
    if (!PG_ARGISNULL(2))
        restrictions_sql = text_to_cstring(PG_GETARG_TEXT_PP(2));

    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "bench_read_floor: SPI_connect failed");
    rows = read_rows(open_read_only_cursor(edges_sql), &edge_spec);
    if (restrictions_sql != NULL && restrictions_sql[0] != '\0')
        rows += read_rows(open_read_only_cursor(restrictions_sql), &restriction_spec);
    if (SPI_finish() != SPI_OK_FINISH)
        elog(ERROR, "bench_read_floor: SPI_finish failed");

    PG_RETURN_INT64(rows);
}
