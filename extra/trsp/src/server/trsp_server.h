/*
 * trsp_server.h
 *
 * Declarations shared by the server-facing C files: the SQL functions'
 * helpers, the single and batch drivers, the request runner they share,
 * the settings, the chunked cursor reader and the query readers built on
 * it.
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
/* The same, the error naming `function`. */
extern void check_arguments_not_null(FunctionCallInfo fcinfo, const char *function,
                                     const int *arguments, int count);
extern char *restriction_query(FunctionCallInfo fcinfo, int argument);
/* A position outside 0 .. 1 means the middle of the edge. */
extern double effective_position(double position);
extern TupleDesc result_descriptor(FunctionCallInfo fcinfo, const Oid *expected,
                                   int count, const char *shown);

/* array_arguments.c: the array arguments; errors name `function` */

/* The elements of an int4[] argument, not NULL; a NULL element is an error. */
extern int32 *id_array(FunctionCallInfo fcinfo, const char *function, int argument,
                       const char *name, int32 *count);
/*
 * The positions for `count` edges: a NULL array, a NULL element, or one
 * outside 0 .. 1 means the middle of the edge.  The array must be as long
 * as the edge array.
 */
extern double *position_array(FunctionCallInfo fcinfo, const char *function, int argument,
                              const char *name, const char *edges_name, int32 count);

/* trsp_driver.c */

/*
 * Runs one request.  dovertex selects vertex mode (ids are vertices) or
 * edge mode (ids are edges, with positions).  restrict_sql may be NULL.
 * The result rows are copied into the memory context that is current on
 * entry; *path is NULL and *path_count 0 when there are none.
 */
extern void compute_trsp(char *sql, bool dovertex,
                         int32 start_id, double start_pos,
                         int32 end_id, double end_pos,
                         bool has_reverse_cost, char *restrict_sql,
                         path_element **path, int32 *path_count);
/* The same on the prepared network of that name. */
extern void compute_prepared_trsp(const char *network_name, bool dovertex,
                                  int32 start_id, double start_pos,
                                  int32 end_id, double end_pos,
                                  path_element **path, int32 *path_count);
/* Closes the SPI connection a driver opened. */
extern void finish(void);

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

/* engine_call.c: the request runner both drivers share */

/*
 * Clients match engine failures by SQLSTATE 38001, a code of class 38
 * (external routine exception) that has no name of its own for this use.
 */
#define ENGINE_FAILURE_SQLSTATE MAKE_SQLSTATE('3', '8', '0', '0', '1')

/* One engine request as a driver runs it. */
typedef struct engine_request
{
    /* Calls the engine once under call; may run again after an interrupt. */
    trsp_status (*run) (trsp_call *call, void *context);
    void       *context;
    /* The errdetail of a failure (palloc'd), or NULL; may be NULL itself. */
    char       *(*describe_failure) (void *context);
    /* Handed to the engine as the call's input release; may be NULL. */
    trsp_input_release input_release;
    void       *input_release_context;
} engine_request;

/*
 * Runs the request under the session's settings (interrupt check,
 * velmora_trsp.max_memory, velmora_trsp.exact_via_chains), again after an
 * interrupt the server serviced, and raises the error of any status but
 * TRSP_OK.
 */
extern void run_engine_request(const engine_request *request);

/* Raises the error of a server allocation that failed. */
extern void report_out_of_memory(void) pg_attribute_noreturn();

/*
 * A copy of an engine array in server memory, or NULL when there is no
 * room (the caller frees the engine's arrays, then reports it).
 */
extern void *copy_to_server(MemoryContext target, const void *engine_array, Size bytes);

/* Raises the span error when vertex ids differ by more than int4 allows. */
extern void check_vertex_span(const edge *edges, int32 edge_count);
/* The same for the smallest and largest vertex id of a request. */
extern void check_span_of_ids(int32 smallest, int32 largest);

/* settings.c */
extern int  velmora_trsp_max_threads;
extern int  velmora_trsp_max_memory;    /* kB; -1 for no limit */
extern int  velmora_trsp_memory_cache;  /* kB */
extern bool velmora_trsp_exact_via_chains;
extern int  velmora_trsp_u_turns;       /* a trsp_u_turns */
extern double velmora_trsp_u_turn_cost;
extern int  velmora_trsp_prepared_memory;  /* kB */
extern bool velmora_trsp_landmarks;
/* velmora_trsp.max_memory in bytes; 0 for no limit. */
extern uint64 velmora_trsp_max_memory_bytes(void);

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
    /* A prepared network's name, or NULL to read edges_sql and restrict_sql. */
    const char *network_name;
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

/*
 * Raises "... id %d was not found." for the first id of the first check
 * that no edge has (as a vertex when dovertex, as an edge id otherwise).
 */
extern void check_ids(const edge *edges, int32 edge_count, bool dovertex,
                      const id_check *checks, int check_count);

/* Raises "<Start|Target|Vertex> id %d was not found." */
extern void report_missing_id(id_role role, int32 id) pg_attribute_noreturn();

/*
 * The network a many-request driver runs on: a prepared one, or the
 * records of its queries.
 */
typedef struct request_network
{
    const trsp_network *prepared;   /* NULL: the records below */
    const edge *edges;
    int32       edge_count;
    const restriction *restricts;
    int32       restrict_count;
} request_network;

/*
 * Opens the prepared network of that name or, when it is NULL, reads
 * edges_sql and restrict_sql (which may be NULL); then raises for the
 * first id of the checks that the network lacks.
 */
extern void open_request_network(request_network *network, const char *network_name,
                                 const char *edges_sql, const char *restrict_sql,
                                 bool has_reverse_cost, bool dovertex,
                                 const id_check *checks, int check_count);

/* Keeps the first of equal requests, in order; returns the new count. */
extern int32 unique_requests(trsp_request *items, int32 count);

/* reach_driver.c */

typedef struct reach_call
{
    /* A prepared network's name, or NULL to read edges_sql and restrict_sql. */
    const char *network_name;
    char       *edges_sql;
    char       *restrict_sql;   /* NULL: no restrictions */
    bool        dovertex;
    bool        has_reverse_cost;
    trsp_reach_start *starts;   /* distinct, in order */
    int32       start_count;
    double      max_cost;
    bool        service_areas;
} reach_call;

/* The engine's answer, in the memory context current on entry to run_reach. */
typedef struct reach_answer
{
    trsp_reach_row *rows;
    int64       row_count;
    trsp_reach_vertex *vertices;
    int64       vertex_count;
} reach_answer;

extern void run_reach(reach_call *call, reach_answer *answer);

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
