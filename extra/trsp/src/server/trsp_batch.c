/*
 * trsp_batch.c
 *
 * The SQL-callable batch functions: many paths (vertex arrays, a
 * combinations query, or points on edges) and the cost matrix.  The first
 * call checks the arguments and computes every answer; each call then
 * returns one row.
 */
#include "trsp_server.h"

#include "access/htup_details.h"
#include "catalog/pg_type_d.h"
#include "funcapi.h"
#include "utils/array.h"

extern PGDLLEXPORT Datum turn_restrict_shortest_path_vertex_batch(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_vertex_combinations(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_edge_batch(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_cost_matrix(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_vertex_batch_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_vertex_combinations_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_edge_batch_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_cost_matrix_prepared(PG_FUNCTION_ARGS);

PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_vertex_batch);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_vertex_combinations);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_edge_batch);
PG_FUNCTION_INFO_V1(turn_restrict_cost_matrix);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_vertex_batch_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_vertex_combinations_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_edge_batch_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_cost_matrix_prepared);

/* The name the argument errors give. */
#define BATCH_FUNCTION "turn_restrict_shortest_path"

/* Fills a batch_call from the SQL arguments of one form. The struct arrives uninitialised from
   compute_batch, so an implementation must go through start_call before it sets fields of its own. */
typedef void (*batch_arguments) (FunctionCallInfo fcinfo, batch_call *call, bool prepared);

/* Selects the declared row type to check against and the function that produces the rows:
   FORM_MATRIX goes to next_matrix_row, the two path forms to next_path_row. */
typedef enum batch_form
{
    FORM_VERTEX_PATHS,
    FORM_EDGE_PATHS,
    FORM_MATRIX
} batch_form;

/* The answers and where the rows have got to. */
typedef struct batch_rows
{
    /* The whole struct starts zeroed by palloc0, which is the state both row functions expect
       before the first row. */
    batch_form  form;
    batch_answer answer;
    int32       request;        /* the request whose rows come next */
    /* An index into the one rows array shared by all requests, so it runs on from request to
       request and is not reset. */
    int64       row;            /* its next row (paths); unused for the matrix */
    /* Numbers only the requests that have rows, from 1. */
    int32       path_id;
    /* 0 means that the next row found opens a new path. */
    int32       path_seq;
    double      agg_cost;
} batch_rows;

/* The order of the types must match the order in which next_path_row fills its values, since the
   row is formed from those values without conversion. */
static const Oid vertex_path_columns[] =
{INT4OID, INT4OID, INT4OID, INT4OID, INT4OID, INT4OID, FLOAT8OID, FLOAT8OID};
/* The edge form is the vertex form with a float8 position after each of the two ids, which makes
   10 columns instead of 8. */
static const Oid edge_path_columns[] =
{INT4OID, INT4OID, INT4OID, FLOAT8OID, INT4OID, FLOAT8OID, INT4OID, INT4OID, FLOAT8OID, FLOAT8OID};
static const Oid matrix_columns[] = {INT4OID, INT4OID, FLOAT8OID};

/* The ids as distinct requests holding start_id (and start_pos) only. */
static trsp_request *
distinct_points(const int32 *ids, const double *positions, int32 *count)
{
    /* At least one element is allocated, so an empty array still gives a valid pointer. Zeroing
       makes the unused end fields equal in all points. */
    trsp_request *points = palloc0_array(trsp_request, Max(*count, 1));
    int32       i;

    for (i = 0; i < *count; i++)
    {
        points[i].start_id = ids[i];
        /* Without positions all points get the same value, so the position cannot tell two equal
           ids apart. */
        points[i].start_pos = positions != NULL ? positions[i] : 0.0;
    }
    *count = unique_requests(points, *count);
    /* count now holds the number of distinct points, and callers must use it instead of the length
       of the array they passed in. */
    return points;
}

/* Every combination of a start and an end, starts outermost. */
static void
combine(batch_call *call, const trsp_request *starts, int32 start_count,
        const trsp_request *ends, int32 end_count, bool distinct_only)
{
    /* Widened before multiplying: 50,000 starts and 50,000 ends give 2,500,000,000, which an int32
       product could not hold. */
    int64       most = (int64) start_count * end_count;
    int32       s;
    int32       e;
    int32       n = 0;

    /* The limit applies to the full product, before equal pairs are dropped. A matrix of 46,341
       vertices gives 2,147,488,281 and is refused, although 2,147,441,940 pairs would remain
       without the diagonal. */
    if (most > PG_INT32_MAX)
        ereport(ERROR,
                (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                 errmsg("turn_restrict_shortest_path(): %lld combinations are more than %d",
                        (long long) most, PG_INT32_MAX)));
    /* MCXT_ALLOC_HUGE is needed because a plain palloc refuses requests of 1 GB or more, which the
       permitted number of combinations can exceed. Max keeps the size above zero when one side is
       empty. */
    call->requests = palloc_extended((Size) Max(most, 1) * sizeof(trsp_request), MCXT_ALLOC_HUGE);
    for (s = 0; s < start_count; s++)
        for (e = 0; e < end_count; e++)
        {
            /* n moves on only for a pair that is kept, so a skipped pair's slot is taken by the
               next one and the array has no gaps. */
            trsp_request *r = &call->requests[n];

            /* Three distinct vertices give 9 pairs, of which the 3 from a vertex to itself are
               skipped, leaving 6 requests. */
            if (distinct_only && starts[s].start_id == ends[e].start_id)
                continue;
            r->start_id = starts[s].start_id;
            r->start_pos = starts[s].start_pos;
            r->end_id = ends[e].start_id;
            r->end_pos = ends[e].start_pos;
            n++;
        }
    /* May be smaller than the allocation when pairs were skipped, and is 0 when either side is
       empty. */
    call->request_count = n;
}

/* The ids of the points, for the id checks. */
static int32 *
point_ids(const trsp_request *points, int32 count)
{
    int32      *ids = palloc_array(int32, Max(count, 1));
    int32       i;

    for (i = 0; i < count; i++)
        ids[i] = points[i].start_id;
    return ids;
}

/* Slots must be filled in rising order from 0, because check_count is set to the slot just written
   plus one. */
static void
set_check(batch_call *call, int slot, const trsp_request *points, int32 count, id_role role)
{
    call->checks[slot].ids = point_ids(points, count);
    call->checks[slot].count = count;
    call->checks[slot].role = role;
    call->check_count = slot + 1;
}

/*
 * The arguments every form shares.  A form on a prepared network takes the
 * network's name first and no queries or flags after its own arguments,
 * so only the first prepared_required of `required` apply to it.
 */
static void
start_call(FunctionCallInfo fcinfo, batch_call *call, bool prepared, const int *required,
           int required_count, int prepared_required, int directed, int restrictions)
{
    /* Must come before any argument is fetched: the PG_GETARG calls below do not test for NULL
       themselves. */
    check_not_null(fcinfo, required, prepared ? prepared_required : required_count);
    /* Wipes the whole struct, so a form has to set its own fields, such as combinations_sql or
       dovertex = false, after start_call and not before. */
    memset(call, 0, sizeof(*call));
    call->dovertex = true;
    call->keep_rows = true;
    if (prepared)
    {
        call->network_name = text_to_string(PG_GETARG_DATUM(0));
        /* The query fields stay NULL and has_reverse_cost stays false. The directed and
           restrictions indexes describe the longer argument list and must not be used here. */
        return;
    }
    call->edges_sql = text_to_string(PG_GETARG_DATUM(0));
    /* The restriction argument is in none of the required lists, since NULL is a valid value for
       it and means no restrictions. */
    call->restrict_sql = restriction_query(fcinfo, restrictions);
    /* has_reverse_cost directly follows directed in each form's argument list: 3 and 4 for vertex
       arrays, 5 and 6 for edges. The value of directed is not read, only tested for NULL. */
    call->has_reverse_cost = PG_GETARG_BOOL(directed + 1);
}

/* Every combination of the distinct starts and ends given as ids (and
 * positions, for points), each id checked. */
static void
all_combinations(batch_call *call, int32 *sources, double *source_positions, int32 source_count,
                 int32 *targets, double *target_positions, int32 target_count)
{
    /* Both counts are replaced by the distinct ones before they are used below: sources {1, 1, 2}
       with targets {5} give two requests, not three. */
    trsp_request *starts = distinct_points(sources, source_positions, &source_count);
    trsp_request *ends = distinct_points(targets, target_positions, &target_count);

    /* The ids to check are taken from the points and not from the requests, so the starts are
       still listed when there are no targets and therefore no requests. */
    set_check(call, 0, starts, source_count, ID_START);
    set_check(call, 1, ends, target_count, ID_TARGET);
    combine(call, starts, source_count, ends, target_count, false);
}

/* turn_restrict_shortest_path_vertex(edges_sql, source_vertices,
 * target_vertices, directed, has_reverse_cost, restrictions_sql) */
static void
vertex_batch_call(FunctionCallInfo fcinfo, batch_call *call, bool prepared)
{
    static const int required[] = {0, 1, 2, 3, 4};
    int32       source_count;
    int32       target_count;
    int32      *sources;
    int32      *targets;

    /* On a prepared network the first 3 required entries apply, which are the name and the two
       arrays. The last two numbers locate directed and restrictions_sql. */
    start_call(fcinfo, call, prepared, required, lengthof(required), 3, 3, 5);
    sources = id_array(fcinfo, BATCH_FUNCTION, 1, "source_vertices", &source_count);
    targets = id_array(fcinfo, BATCH_FUNCTION, 2, "target_vertices", &target_count);
    all_combinations(call, sources, NULL, source_count, targets, NULL, target_count);
}

/* turn_restrict_shortest_path_vertex(edges_sql, combinations_sql, directed,
 * has_reverse_cost, restrictions_sql) */
static void
combinations_call(FunctionCallInfo fcinfo, batch_call *call, bool prepared)
{
    static const int required[] = {0, 1, 2, 3};

    start_call(fcinfo, call, prepared, required, lengthof(required), 2, 2, 4);
    /* Only the query text is stored here. The request array and the id checks stay empty, unlike
       in the array forms. */
    call->combinations_sql = text_to_string(PG_GETARG_DATUM(1));
}

/* turn_restrict_shortest_path_edge(edges_sql, source_edges,
 * source_positions, target_edges, target_positions, directed,
 * has_reverse_cost, restrictions_sql) */
static void
edge_batch_call(FunctionCallInfo fcinfo, batch_call *call, bool prepared)
{
    /* The position arrays, arguments 2 and 4, are left out, so a NULL there passes this check. A
       prepared call tests the first three entries: 0, 1 and 3. */
    static const int required[] = {0, 1, 3, 5, 6};
    int32       source_count;
    int32       target_count;
    int32      *sources;
    int32      *targets;
    double     *source_positions;
    double     *target_positions;

    start_call(fcinfo, call, prepared, required, lengthof(required), 3, 5, 7);
    sources = id_array(fcinfo, BATCH_FUNCTION, 1, "source_edges", &source_count);
    /* Needs source_count from the id array, so the ids have to be read before their positions; the
       same holds for the targets. */
    source_positions = position_array(fcinfo, BATCH_FUNCTION, 2, "source_positions", "source_edges", source_count);
    targets = id_array(fcinfo, BATCH_FUNCTION, 3, "target_edges", &target_count);
    target_positions = position_array(fcinfo, BATCH_FUNCTION, 4, "target_positions", "target_edges", target_count);
    /* Overrides the default of true that start_call has just set. */
    call->dovertex = false;
    all_combinations(call, sources, source_positions, source_count,
                     targets, target_positions, target_count);
}

/* turn_restrict_cost_matrix(edges_sql, vertices, directed,
 * has_reverse_cost, restrictions_sql) */
static void
matrix_call(FunctionCallInfo fcinfo, batch_call *call, bool prepared)
{
    static const int required[] = {0, 1, 2, 3};
    int32       count;
    int32      *ids;
    trsp_request *vertices;

    start_call(fcinfo, call, prepared, required, lengthof(required), 2, 2, 4);
    ids = id_array(fcinfo, BATCH_FUNCTION, 1, "vertices", &count);
    /* The matrix rows are built from found and agg_cost alone, so the path rows are not asked for. */
    call->keep_rows = false;
    vertices = distinct_points(ids, NULL, &count);
    set_check(call, 0, vertices, count, ID_VERTEX);
    /* The same list serves as starts and ends, which is why one id check covers both sides. The
       last argument drops the pairs from a vertex to itself. */
    combine(call, vertices, count, vertices, count, true);
}

/* Runs once per invocation. The arguments, the answers and the row descriptor are allocated in the
   multi-call context, because memory of the per-call context would be gone when later rows are
   returned. */
static void
compute_batch(FunctionCallInfo fcinfo, batch_form form, batch_arguments arguments, bool prepared)
{
    FuncCallContext *funcctx = SRF_FIRSTCALL_INIT();
    MemoryContext caller_context = MemoryContextSwitchTo(funcctx->multi_call_memory_ctx);
    batch_rows *rows = palloc0(sizeof(batch_rows));
    /* Lives on the stack for this call only; what later calls need must be in rows. */
    batch_call  call;

    arguments(fcinfo, &call, prepared);
    run_batch(&call, &rows->answer);
    rows->form = form;
    funcctx->user_fctx = rows;
    /* The declared result type is checked after the batch has run, so a mismatch is reported only
       once the computation is done. */
    if (form == FORM_VERTEX_PATHS)
        funcctx->tuple_desc = result_descriptor(fcinfo, vertex_path_columns, lengthof(vertex_path_columns),
                                                "int4, int4, int4, int4, int4, int4, float8, float8");
    else if (form == FORM_EDGE_PATHS)
        funcctx->tuple_desc = result_descriptor(fcinfo, edge_path_columns, lengthof(edge_path_columns),
                                                "int4, int4, int4, float8, int4, float8, int4, int4, float8, float8");
    else
        funcctx->tuple_desc = result_descriptor(fcinfo, matrix_columns, lengthof(matrix_columns),
                                                "int4, int4, float8");
    MemoryContextSwitchTo(caller_context);
}

/* The next path row, or false after the last. */
static bool
next_path_row(batch_rows *rows, Datum *values)
{
    const batch_answer *a = &rows->answer;

    while (rows->request < a->request_count)
    {
        const trsp_request *r = &a->requests[rows->request];
        const path_element *element;
        int         k = 0;

        /* row_end is the index just past a request's last row. With ends {2, 2, 5}, request 0 has
           rows 0 and 1, request 1 has none and is passed over, and request 2 has rows 2 to 4 and
           becomes path_id 2. */
        if (rows->row >= a->row_end[rows->request])
        {
            rows->request++;
            rows->path_seq = 0;
            continue;
        }
        /* Doing this at the first row, not when the request changes, keeps path_id free of gaps
           for requests without rows. */
        if (rows->path_seq == 0)
        {
            rows->path_id++;
            rows->agg_cost = 0.0;
        }
        element = &a->rows[rows->row++];
        rows->path_seq++;
        /* A running total that includes the current row: costs 1.5, 2.0 and 0.0 show as 1.5, 3.5
           and 3.5. */
        rows->agg_cost += element->cost;
        /* k lets the two forms share this code, as the edge form slips in a position after each id
           and shifts the columns that follow. */
        values[k++] = Int32GetDatum(rows->path_id);
        values[k++] = Int32GetDatum(rows->path_seq);
        values[k++] = Int32GetDatum(r->start_id);
        if (rows->form == FORM_EDGE_PATHS)
            values[k++] = Float8GetDatum(r->start_pos);
        values[k++] = Int32GetDatum(r->end_id);
        if (rows->form == FORM_EDGE_PATHS)
            values[k++] = Float8GetDatum(r->end_pos);
        values[k++] = Int32GetDatum(element->vertex_id);
        values[k++] = Int32GetDatum(element->edge_id);
        values[k++] = Float8GetDatum(element->cost);
        values[k++] = Float8GetDatum(rows->agg_cost);
        return true;
    }
    return false;
}

/* The next pair that has a route, or false after the last. */
static bool
next_matrix_row(batch_rows *rows, Datum *values)
{
    const batch_answer *a = &rows->answer;

    for (; rows->request < a->request_count; rows->request++)
        if (a->found[rows->request])
        {
            const trsp_request *r = &a->requests[rows->request];

            values[0] = Int32GetDatum(r->start_id);
            values[1] = Int32GetDatum(r->end_id);
            values[2] = Float8GetDatum(a->agg_cost[rows->request]);
            /* The return bypasses the loop's own increment; without this line the same pair would
               be returned on every call. */
            rows->request++;
            return true;
        }
    return false;
}

/* Common body of all the SQL functions in the batch. The first call computes everything and then
   goes on to return the first row like any later call. */
static Datum
batch_rows_out(FunctionCallInfo fcinfo, batch_form form, batch_arguments arguments, bool prepared)
{
    FuncCallContext *funcctx;
    batch_rows *rows;
    /* Sized for the widest form, the 10 edge columns. The narrower forms fill the front, and
       heap_form_tuple reads only as many values as the descriptor has columns. */
    Datum       values[lengthof(edge_path_columns)];
    bool        nulls[lengthof(edge_path_columns)] = {false};
    bool        more;

    if (SRF_IS_FIRSTCALL())
        compute_batch(fcinfo, form, arguments, prepared);
    funcctx = SRF_PERCALL_SETUP();
    rows = funcctx->user_fctx;
    more = form == FORM_MATRIX ? next_matrix_row(rows, values) : next_path_row(rows, values);
    if (more)
        SRF_RETURN_NEXT(funcctx, HeapTupleGetDatum(heap_form_tuple(funcctx->tuple_desc, values, nulls)));
    /* Ends the set and releases the multi-call context, and the answers with it. An empty batch
       gets here on its first call and returns no rows. */
    SRF_RETURN_DONE(funcctx);
}

Datum
turn_restrict_shortest_path_vertex_batch(PG_FUNCTION_ARGS)
{
    return batch_rows_out(fcinfo, FORM_VERTEX_PATHS, vertex_batch_call, false);
}

Datum
turn_restrict_shortest_path_vertex_combinations(PG_FUNCTION_ARGS)
{
    /* Shares the vertex row layout with the array form; only the way the requests are supplied
       differs. */
    return batch_rows_out(fcinfo, FORM_VERTEX_PATHS, combinations_call, false);
}

Datum
turn_restrict_shortest_path_edge_batch(PG_FUNCTION_ARGS)
{
    return batch_rows_out(fcinfo, FORM_EDGE_PATHS, edge_batch_call, false);
}

Datum
turn_restrict_cost_matrix(PG_FUNCTION_ARGS)
{
    return batch_rows_out(fcinfo, FORM_MATRIX, matrix_call, false);
}

Datum
turn_restrict_shortest_path_vertex_batch_prepared(PG_FUNCTION_ARGS)
{
    /* The prepared variants reuse the same argument readers; true makes argument 0 the network's
       name instead of the edges query. */
    return batch_rows_out(fcinfo, FORM_VERTEX_PATHS, vertex_batch_call, true);
}

Datum
turn_restrict_shortest_path_vertex_combinations_prepared(PG_FUNCTION_ARGS)
{
    return batch_rows_out(fcinfo, FORM_VERTEX_PATHS, combinations_call, true);
}

Datum
turn_restrict_shortest_path_edge_batch_prepared(PG_FUNCTION_ARGS)
{
    return batch_rows_out(fcinfo, FORM_EDGE_PATHS, edge_batch_call, true);
}

Datum
turn_restrict_cost_matrix_prepared(PG_FUNCTION_ARGS)
{
    return batch_rows_out(fcinfo, FORM_MATRIX, matrix_call, true);
}
