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
#include "fmgr.h"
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

/* trsp.c: argument and result helpers shared by the SQL functions */
extern char *text_to_string(Datum value);
extern void check_not_null(FunctionCallInfo fcinfo, const int *arguments, int count);
extern char *restriction_query(FunctionCallInfo fcinfo, int argument);
/* A position outside 0 .. 1 means the middle of the edge. */
extern double effective_position(double position);
extern TupleDesc result_descriptor(FunctionCallInfo fcinfo, const Oid *expected,
                                   int count, const char *shown);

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

/*
 * Clients match engine failures by SQLSTATE 38001, a code of class 38
 * (external routine exception) that has no name of its own for this use.
 */
#define ENGINE_FAILURE_SQLSTATE MAKE_SQLSTATE('3', '8', '0', '0', '1')

typedef enum query_kind
{
    QUERY_EDGES,
    QUERY_RESTRICTIONS,
    QUERY_COMBINATIONS
} query_kind;

/*
 * Reads one of the caller's queries read-only (its cursor, and the
 * transaction while it runs) into records in the current memory context.
 */
extern void *read_query_read_only(const char *sql, query_kind kind,
                                  bool has_reverse_cost, int32 *count);
/* Around every engine call: the interrupt check and the session's settings. */
extern void engine_request_begin(void);
extern void engine_request_end(void);
/* Raises the span error when vertex ids differ by more than int4 allows. */
extern void check_vertex_span(int32 smallest, int32 largest);
/* After an engine interrupt: raises a cancel, or services it (true: run again). */
extern bool rerun_after_interrupt(void);

/* settings.c */
extern int  velmora_max_threads;

/* batch_driver.c */

/* Which id an id check names in its error. */
typedef enum id_role
{
    ID_START,
    ID_TARGET,
    ID_VERTEX
} id_role;

/* Ids that must each be found in the edges, tested in this order. */
typedef struct id_check
{
    const int32 *ids;
    int32       count;
    id_role     role;
} id_check;

typedef struct batch_call
{
    char       *edges_sql;
    char       *restrict_sql;   /* NULL: no restrictions */
    /* When set, the requests are the (source, target) rows of this query. */
    char       *combinations_sql;
    bool        dovertex;
    bool        has_reverse_cost;
    bool        keep_rows;      /* false: totals only */
    trsp_request *requests;
    int32       request_count;
    id_check    checks[2];
    int         check_count;
} batch_call;

/* The answers, in the memory context current on entry to run_batch. */
typedef struct batch_answer
{
    trsp_request *requests;
    int32       request_count;
    path_element *rows;
    int64      *row_end;
    double     *agg_cost;
    bool       *found;
} batch_answer;

extern void run_batch(batch_call *call, batch_answer *answer);

/* Keeps the first of equal requests, in order; returns the new count. */
extern int32 unique_requests(trsp_request *items, int32 count);

/* memory_limit.c */

/* Defines velmora_trsp.max_memory (from _PG_init). */
extern void define_memory_limit_setting(void);
/* velmora_trsp.max_memory in bytes; 0 for no limit. */
extern uint64 trsp_memory_limit_bytes(void);
/* Raises the error of a request stopped by velmora_trsp.max_memory. */
extern void report_memory_limit(void) pg_attribute_noreturn();

/* memory_cache_setting.c: defines velmora_trsp.memory_cache (from _PG_init). */
extern void define_memory_cache_setting(void);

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

/* combination_reader.c: (source, target) pairs as requests */
extern trsp_request *read_combinations(Portal cursor, int32 *count);

#endif /* TRSP_SERVER_H */
