/*
 * trsp_driver.c
 *
 * One path request inside the calling statement: read the network and the
 * restrictions through SPI, check the ids, run the engine through the
 * request runner, and hand back its rows in server memory.
 */
#include "trsp_server.h"

#include <stdlib.h>

#include "access/xact.h"
#include "executor/spi.h"

#include "prepared_network.h"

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

/* How many edges hold the start and the end, and the span of the vertex
 * ids, found in one pass over the records. */
typedef struct edge_survey
{
    int32       start_found;
    int32       end_found;
    int32       smallest;
    int32       largest;
} edge_survey;

static edge_survey
survey_edges(const edge *edges, int32 edge_count, bool dovertex,
             int32 start_id, int32 end_id)
{
    edge_survey survey = {0, 0, PG_INT32_MAX, PG_INT32_MIN};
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

/* One single-route request and what the engine hands back for it. */
typedef struct single_request
{
    const trsp_network *network;    /* NULL: the records below */
    const char *sql;
    bool        has_reverse_cost;
    edge       *edges;
    int32       edge_count;
    const restriction *restricts;
    int32       restrict_count;
    bool        dovertex;
    int32       start_id;
    double      start_pos;
    int32       end_id;
    double      end_pos;
    path_element *rows;
    int32       row_count;
} single_request;

static trsp_status
run_single(trsp_call *call, void *context)
{
    single_request *r = context;

    if (r->network != NULL)
    {
        if (r->dovertex)
            return trsp_network_route_vertices(call, r->network, r->start_id, r->end_id,
                                               &r->rows, &r->row_count);
        return trsp_network_route_edges(call, r->network, r->start_id, r->start_pos, r->end_id,
                                        r->end_pos, &r->rows, &r->row_count);
    }
    /*
     * A rerun after the engine released the records reads them again: the
     * query runs read-only in the statement's snapshot, so it returns the
     * same rows.
     */
    if (r->edges == NULL)
        r->edges = read_query_read_only(r->sql, QUERY_EDGES, r->has_reverse_cost, &r->edge_count);
    if (r->dovertex)
        return trsp_route_vertices(call, r->edges, (uint32) r->edge_count,
                                   r->restricts, r->restrict_count,
                                   r->start_id, r->end_id, &r->rows, &r->row_count);
    return trsp_route_edges(call, r->edges, (uint32) r->edge_count,
                            r->restricts, r->restrict_count,
                            r->start_id, r->start_pos, r->end_id, r->end_pos,
                            &r->rows, &r->row_count);
}

/*
 * The engine's malloc'd rows go into server memory and are freed at once,
 * so that a caller that stops reading rows early leaks nothing.
 */
static void
hand_over_rows(MemoryContext result_context, single_request *r, path_element **path, int32 *path_count)
{
    *path = NULL;
    *path_count = 0;
    if (r->row_count > 0)
    {
        *path = copy_to_server(result_context, r->rows, (Size) r->row_count * sizeof(path_element));
        *path_count = r->row_count;
    }
    free(r->rows);
    if (r->row_count > 0 && *path == NULL)
        report_out_of_memory();
}

void
compute_trsp(char *sql, bool dovertex,
             int32 start_id, double start_pos,
             int32 end_id, double end_pos,
             bool has_reverse_cost, char *restrict_sql,
             path_element **path, int32 *path_count)
{
    MemoryContext result_context = CurrentMemoryContext;
    single_request r = {0};
    engine_request request = {run_single, &r, NULL, release_edges, &r.edges};
    edge_survey survey;

    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "turn_restrict_shortest_path: couldn't open a connection to SPI");

    r.sql = sql;
    r.has_reverse_cost = has_reverse_cost;
    r.dovertex = dovertex;
    r.start_id = start_id;
    r.start_pos = start_pos;
    r.end_id = end_id;
    r.end_pos = end_pos;
    r.edges = read_query_read_only(sql, QUERY_EDGES, has_reverse_cost, &r.edge_count);
    if (r.edge_count == 0)
        report_not_found("Start id was not found.");

    /*
     * The engine numbers the vertices densely from the smallest id itself,
     * so the ids are passed as they are and the rows come back with them;
     * the span limit of 32-bit ids relative to the smallest one stays.
     */
    survey = survey_edges(r.edges, r.edge_count, dovertex, start_id, end_id);
    check_span_of_ids(survey.smallest, survey.largest);
    if (survey.start_found == 0)
        report_not_found("Start id was not found.");
    if (survey.end_found == 0)
        report_not_found("Target id was not found.");

    if (restrict_sql != NULL)
        r.restricts = read_query_read_only(restrict_sql, QUERY_RESTRICTIONS, false, &r.restrict_count);

    run_engine_request(&request);
    hand_over_rows(result_context, &r, path, path_count);
    finish();
}

void
compute_prepared_trsp(const char *network_name, bool dovertex,
                      int32 start_id, double start_pos,
                      int32 end_id, double end_pos,
                      path_element **path, int32 *path_count)
{
    MemoryContext result_context = CurrentMemoryContext;
    single_request r = {0};
    engine_request request = {run_single, &r, NULL, NULL, NULL};

    r.network = use_prepared_network(network_name);
    r.dovertex = dovertex;
    r.start_id = start_id;
    r.start_pos = start_pos;
    r.end_id = end_id;
    r.end_pos = end_pos;
    if (!(dovertex ? trsp_network_has_vertex(r.network, start_id) : trsp_network_has_edge(r.network, start_id)))
        report_not_found("Start id was not found.");
    if (!(dovertex ? trsp_network_has_vertex(r.network, end_id) : trsp_network_has_edge(r.network, end_id)))
        report_not_found("Target id was not found.");
    run_engine_request(&request);
    hand_over_rows(result_context, &r, path, path_count);
}

void
finish(void)
{
    if (SPI_finish() != SPI_OK_FINISH)
        elog(ERROR, "couldn't disconnect from SPI");
}
