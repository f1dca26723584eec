/*
 * trsp_driver.c
 *
 * One path request inside the calling statement: read the network and the
 * restrictions through SPI, renumber the vertices so the engine sees small
 * ids, run the engine, and hand back its rows in server memory.
 */
#include "trsp_server.h"

#include <stdlib.h>
#include <string.h>

#include "access/xact.h"
#include "executor/spi.h"
#include "miscadmin.h"

static Portal
open_cursor(const char *sql)
{
    SPIPlanPtr  plan = SPI_prepare(sql, 0, NULL);
    Portal      cursor;

    if (plan == NULL)
        elog(ERROR, "turn_restrict_shortest_path: couldn't create query plan via SPI");
    /* Read-only: the caller's queries must not change the database. */
    cursor = SPI_cursor_open(NULL, plan, NULL, NULL, true);
    if (cursor == NULL)
        elog(ERROR, "turn_restrict_shortest_path: SPI_cursor_open('%s') returns NULL", sql);
    return cursor;
}

/*
 * Reads the caller's edge query, or the restriction query when
 * restrict_sql is given.  The cursor is read-only, which rejects a query
 * that writes itself; the transaction is made read-only too while it runs,
 * so that no function the query calls can write either.
 */
void *
read_query_read_only(const char *sql, query_kind kind, bool has_reverse_cost,
                     int32 *count)
{
    bool        was_read_only = XactReadOnly;
    void       *records;

    XactReadOnly = true;
    PG_TRY();
    {
        if (kind == QUERY_RESTRICTIONS)
            records = read_restrictions(open_cursor(sql), count);
        else if (kind == QUERY_COMBINATIONS)
            records = read_combinations(open_cursor(sql), count);
        else
            records = read_edges(open_cursor(sql), has_reverse_cost, count);
    }
    PG_FINALLY();
    {
        XactReadOnly = was_read_only;
    }
    PG_END_TRY();
    return records;
}

static void
report_not_found(const char *message)
{
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("%s", message)));
}

/*
 * What one pass over the edges finds out: the range of vertex ids and how
 * many edges hold the start and the end.
 */
typedef struct edge_survey
{
    int32       smallest;
    int32       largest;
    int32       start_found;
    int32       end_found;
} edge_survey;

static edge_survey
survey_edges(const edge *edges, int32 edge_count, int dovertex,
             int32 start_id, int32 end_id)
{
    edge_survey survey = {PG_INT32_MAX, PG_INT32_MIN, 0, 0};
    int32       i;

    for (i = 0; i < edge_count; i++)
    {
        const edge *e = &edges[i];

        survey.smallest = Min(survey.smallest, Min(e->source, e->target));
        survey.largest = Max(survey.largest, Max(e->source, e->target));
        if (dovertex)
        {
            survey.start_found += (e->source == start_id || e->target == start_id);
            survey.end_found += (e->source == end_id || e->target == end_id);
        }
        else
        {
            survey.start_found += (e->id == start_id);
            survey.end_found += (e->id == end_id);
        }
    }
    return survey;
}

/* The engine polls this; it must neither raise nor service the interrupt. */
static bool
interrupt_pending(void)
{
    return InterruptPending;
}

/*
 * Hands the engine what one request runs under: the interrupt check and
 * the session's settings.  engine_request_end takes back what must not
 * outlive the request.
 */
void
engine_request_begin(void)
{
    trsp_set_interrupt_check(interrupt_pending);
    trsp_set_input_release(NULL, NULL);
    trsp_set_memory_limit(trsp_memory_limit_bytes());
    trsp_set_exact_via_chains(trsp_exact_via_chains);
}

void
engine_request_end(void)
{
    trsp_set_interrupt_check(NULL);
    trsp_set_input_release(NULL, NULL);
    trsp_set_exact_via_chains(false);
}

/*
 * The engine frees a request's edge records through this once its graph
 * holds a copy, so that the search runs without them; the context is the
 * caller's pointer to them, which is cleared.  pfree of a valid chunk
 * raises no error.
 */
static void
release_edges(void *context)
{
    edge      **records = (edge **) context;

    pfree(*records);
    *records = NULL;
}

static int32
run_engine(edge **edges, int32 edge_count,
           const restriction *restricts, int32 restrict_count,
           int dovertex, int32 start_id, double start_pos,
           int32 end_id, double end_pos, bool directed, bool has_reverse_cost,
           path_element **path, int32 *path_count, const char **err_msg)
{
    int32       ret;

    engine_request_begin();
    trsp_set_input_release(release_edges, edges);
    if (dovertex)
        ret = trsp_node_wrapper(*edges, (uint32) edge_count, restricts, restrict_count,
                                start_id, end_id, directed, has_reverse_cost,
                                path, path_count, err_msg);
    else
        ret = trsp_edge_wrapper(*edges, (uint32) edge_count, restricts, restrict_count,
                                start_id, start_pos, end_id, end_pos,
                                directed, has_reverse_cost,
                                path, path_count, err_msg);
    engine_request_end();
    return ret;
}

/*
 * Copies the engine's malloc'd rows into server memory and frees them at
 * once, so that a caller that stops reading rows early leaks nothing.
 */
static path_element *
adopt_engine_rows(MemoryContext target, path_element *engine_rows,
                  int32 count)
{
    path_element *rows = NULL;

    if (count > 0)
        rows = MemoryContextAllocExtended(target, (Size) count * sizeof(path_element),
                                          MCXT_ALLOC_HUGE | MCXT_ALLOC_NO_OOM);
    if (rows != NULL)
        memcpy(rows, engine_rows, (Size) count * sizeof(path_element));
    free(engine_rows);
    if (count > 0 && rows == NULL)
        ereport(ERROR,
                (errcode(ERRCODE_OUT_OF_MEMORY),
                 errmsg("Out of memory")));
    return rows;
}

void
check_vertex_span(int32 smallest, int32 largest)
{
    if ((int64) largest - smallest > PG_INT32_MAX)
        ereport(ERROR,
                (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                 errmsg("Error, vertex ids from %d to %d span more than %d",
                        smallest, largest, PG_INT32_MAX),
                 errdetail("The vertex ids of one request may differ by at most %d.",
                           PG_INT32_MAX)));
}

/*
 * After the engine stopped for an interrupt: a cancel, a timeout or a
 * shutdown raises the server's own error here.  Other interrupts (a
 * barrier, a memory-context dump) are serviced and return true: the
 * request then runs again rather than fail for a reason that has nothing
 * to do with it.  An interrupt that is held off would stay pending and
 * stop every rerun, so it ends the request (false) with the engine's
 * message.
 */
bool
rerun_after_interrupt(void)
{
    if (!INTERRUPTS_CAN_BE_PROCESSED())
        return false;
    CHECK_FOR_INTERRUPTS();
    return true;
}

int
compute_trsp(char *sql, int dovertex,
             int32 start_id, double start_pos,
             int32 end_id, double end_pos,
             bool directed, bool has_reverse_cost,
             char *restrict_sql,
             path_element **path, int32 *path_count)
{
    MemoryContext result_context = CurrentMemoryContext;
    edge       *edges;
    int32       edge_count;
    restriction *restricts = NULL;
    int32       restrict_count = 0;
    edge_survey survey;
    path_element *engine_rows = NULL;
    int32       engine_count = 0;
    const char *err_msg = NULL;
    int32       ret;

    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "turn_restrict_shortest_path: couldn't open a connection to SPI");

    edges = read_query_read_only(sql, QUERY_EDGES, has_reverse_cost, &edge_count);
    if (edge_count == 0)
        report_not_found("Start id was not found.");

    /*
     * The engine numbers the vertices densely from the smallest id itself,
     * so the ids are passed as they are and the rows come back with them;
     * the span limit of 32-bit ids relative to the smallest one stays.
     */
    survey = survey_edges(edges, edge_count, dovertex, start_id, end_id);
    check_vertex_span(survey.smallest, survey.largest);
    if (survey.start_found == 0)
        report_not_found("Start id was not found.");
    if (survey.end_found == 0)
        report_not_found("Target id was not found.");

    if (restrict_sql != NULL)
        restricts = read_query_read_only(restrict_sql, QUERY_RESTRICTIONS, false, &restrict_count);

    for (;;)
    {
        /*
         * A rerun after the engine released the records reads them again:
         * the query runs read-only in the statement's snapshot, so it
         * returns the same rows.
         */
        if (edges == NULL)
            edges = read_query_read_only(sql, QUERY_EDGES, has_reverse_cost, &edge_count);
        ret = run_engine(&edges, edge_count, restricts, restrict_count,
                         dovertex, start_id, start_pos, end_id, end_pos,
                         directed, has_reverse_cost,
                         &engine_rows, &engine_count, &err_msg);
        if (ret >= 0 || strcmp(err_msg, TRSP_INTERRUPTED_MESSAGE) != 0 ||
            !rerun_after_interrupt())
            break;
    }
    if (ret < 0 && strcmp(err_msg, TRSP_MEMORY_LIMIT_MESSAGE) == 0)
        report_memory_limit();
    if (ret < 0)
        ereport(ERROR,
                (errcode(ENGINE_FAILURE_SQLSTATE),
                 errmsg("Error computing path: %s", err_msg)));

    *path = adopt_engine_rows(result_context, engine_rows, engine_count);
    *path_count = *path != NULL ? engine_count : 0;
    return finish(ret);
}

int
finish(int code)
{
    if (SPI_finish() != SPI_OK_FINISH)
        elog(ERROR, "couldn't disconnect from SPI");
    return code;
}
