/*
 * trsp_server.h
 *
 * Declarations shared by the server-facing C files: the path query driver,
 * the chunked cursor reader and the two query readers built on it.
 */
#ifndef TRSP_SERVER_H
#define TRSP_SERVER_H

#include "postgres.h"

#include "access/htup.h"
#include "access/tupdesc.h"
#include "utils/portal.h"

#include "trsp_boundary.h"

/* Rows fetched from a cursor at a time. */
#define TRSP_FETCH_CHUNK 1000

/*
 * How the rows of one query become records.  find_columns sees the row
 * description of the first chunk (also when it holds no rows) and fills
 * columns; read_row turns one row into the record at the given address.
 * Both raise the query's column and value errors.
 */
typedef struct record_reader
{
    Size        record_size;
    void       *columns;
    void        (*find_columns) (TupleDesc desc, void *columns);
    void        (*read_row) (HeapTuple row, TupleDesc desc,
                             const void *columns, void *record);
} record_reader;

/* trsp_driver.c */

/*
 * Runs one request.  dovertex selects vertex mode (ids are vertices) or
 * edge mode (ids are edges, with positions).  restrict_sql may be NULL.
 * The result rows are copied into the memory context that is current on
 * entry; *path is NULL and *path_count 0 when there are none.
 */
extern int  compute_trsp(char *sql, int dovertex,
                         int32 start_id, double start_pos,
                         int32 end_id, double end_pos,
                         bool directed, bool has_reverse_cost,
                         char *restrict_sql,
                         path_element **path, int32 *path_count);
extern int  finish(int code);

/* via_chain_setting.c */
extern bool trsp_exact_via_chains;
extern void define_exact_via_chains_setting(void);

/* query_reader.c */

/*
 * Reads every row of an open cursor in chunks into one array of records in
 * the current memory context, closes the cursor and returns the array (NULL
 * when there are no rows) with its length in *count.
 */
extern void *read_cursor(Portal cursor, const record_reader *reader,
                         int32 *count);

/* True when SPI_fnumber found no column of that name. */
extern bool is_column_missing(int column);

/* The value of a column that must not be NULL; name goes into the error. */
extern Datum required_value(HeapTuple row, TupleDesc desc, int column,
                            const char *name);

/* edge_reader.c */
extern edge *read_edges(Portal cursor, bool has_reverse_cost, int32 *count);

/* restrict_reader.c */
extern restriction *read_restrictions(Portal cursor, int32 *count);

#endif /* TRSP_SERVER_H */
