/*
 * trsp_reach.c
 *
 * The SQL-callable reach functions: the traversals that can be begun
 * within a budget (turn_restrict_driving_distance) and the vertices reached
 * within it (turn_restrict_reached_vertices), from vertices or from points
 * on edges.  The first call checks the arguments and computes every
 * answer; each call then returns one row.
 */
#include "trsp_server.h"

#include <math.h>

#include "access/htup_details.h"
#include "catalog/pg_type_d.h"
#include "funcapi.h"

/* PGDLLEXPORT keeps these symbols visible in the built module, so the server can find each by name
   when it loads the library. */
extern PGDLLEXPORT Datum turn_restrict_driving_distance_vertex(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_driving_distance_edge(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_reached_vertices_vertex(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_reached_vertices_edge(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_driving_distance_vertex_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_driving_distance_edge_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_reached_vertices_vertex_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_reached_vertices_edge_prepared(PG_FUNCTION_ARGS);

/* Each C function that SQL calls needs this record, which tells the server that it uses the
   version 1 calling convention; CREATE FUNCTION fails for a symbol that lacks it. */
PG_FUNCTION_INFO_V1(turn_restrict_driving_distance_vertex);
PG_FUNCTION_INFO_V1(turn_restrict_driving_distance_edge);
PG_FUNCTION_INFO_V1(turn_restrict_reached_vertices_vertex);
PG_FUNCTION_INFO_V1(turn_restrict_reached_vertices_edge);
PG_FUNCTION_INFO_V1(turn_restrict_driving_distance_vertex_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_driving_distance_edge_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_reached_vertices_vertex_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_reached_vertices_edge_prepared);

/* What each call returns: traversals or vertices. */
typedef struct reach_rows
{
    /* Kept next to the answer because the answer's rows refer to their start by index into
       call.starts. */
    reach_call  call;
    reach_answer answer;
    /* Chooses which of the answer's two arrays is returned, and with it the row shape. */
    bool        vertices;
    /* Index of the next row to return, kept across calls; 64 bits wide like the counts it is
       compared with. */
    int64       next;
} reach_rows;

/* The column types of the four row shapes. Their order must match the order in which
   next_reach_row fills the values and the type list shown in compute_reach. The edge shapes have
   one more FLOAT8 after the start id, for the position. */
static const Oid vertex_traversal_columns[] =
{INT4OID, INT4OID, BOOLOID, INT4OID, FLOAT8OID, FLOAT8OID, FLOAT8OID};
static const Oid edge_traversal_columns[] =
{INT4OID, FLOAT8OID, INT4OID, BOOLOID, INT4OID, FLOAT8OID, FLOAT8OID, FLOAT8OID};
static const Oid vertex_vertex_columns[] = {INT4OID, INT4OID, FLOAT8OID};
static const Oid edge_vertex_columns[] = {INT4OID, FLOAT8OID, INT4OID, FLOAT8OID};

/* A budget is a number of 0 or more; +Infinity reaches everything. */
static double
budget_argument(FunctionCallInfo fcinfo, const char *function, int argument)
{
    double      budget = PG_GETARG_FLOAT8(argument);

    /* NaN needs its own test, because NaN < 0 is false and would let it through. */
    if (isnan(budget) || budget < 0)
        ereport(ERROR,
                (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                 errmsg("%s(): max_cost must be 0 or more, not %g", function, budget)));
    return budget;
}

/*
 * (edges_sql, start_vertices, max_cost, directed, has_reverse_cost,
 * restrictions_sql, service_areas) or, for points, (edges_sql,
 * start_edges, start_positions, max_cost, ...): the same after the
 * positions.  On a prepared network (network, start_vertices, max_cost,
 * service_areas), or with the positions after the edges.  Equal starts
 * count once.
 */
static void
reach_arguments(FunctionCallInfo fcinfo, const char *function, bool dovertex, bool prepared, reach_call *call)
{
    /* The positions array takes argument 2 in edge mode and moves all later arguments up by one:
       max_cost is argument 2 for vertices and 3 for edges. */
    const int   shift = dovertex ? 0 : 1;
    /* The arguments that must not be NULL. The positions array is left out, since a NULL there
       means the middle of each edge. */
    const int   required[] = {0, 1, 2 + shift, 3 + shift, 4 + shift};
    int32       count;
    int32      *ids;
    double     *positions = NULL;
    trsp_request *distinct;
    int32       i;

    /* A prepared call checks just the first three entries: its argument 3 + shift is
       service_areas, which may be NULL. */
    check_arguments_not_null(fcinfo, function, required, prepared ? 3 : lengthof(required));
    /* Whichever of network_name and edges_sql is not set below stays NULL; a NULL network_name is
       what makes run_reach read the queries. */
    memset(call, 0, sizeof(*call));
    ids = id_array(fcinfo, function, 1, dovertex ? "start_vertices" : "start_edges", &count);
    if (!dovertex)
        positions = position_array(fcinfo, function, 2, "start_positions", "start_edges", count);
    call->max_cost = budget_argument(fcinfo, function, 2 + shift);
    if (prepared)
    {
        call->network_name = text_to_string(PG_GETARG_DATUM(0));
        /* A NULL service_areas counts as false; the null test comes first so that the value of a
           NULL argument is not read. */
        call->service_areas = !PG_ARGISNULL(3 + shift) && PG_GETARG_BOOL(3 + shift);
    }
    else
    {
        call->has_reverse_cost = PG_GETARG_BOOL(4 + shift);
        call->edges_sql = text_to_string(PG_GETARG_DATUM(0));
        call->restrict_sql = restriction_query(fcinfo, 5 + shift);
        call->service_areas = !PG_ARGISNULL(6 + shift) && PG_GETARG_BOOL(6 + shift);
    }
    call->dovertex = dovertex;

    /* The starts are put into requests so that unique_requests can drop the repeats. Zeroed memory
       makes the fields not set here equal in all of them, so they cannot tell two starts apart. */
    distinct = palloc0_array(trsp_request, Max(count, 1));
    for (i = 0; i < count; i++)
    {
        distinct[i].start_id = ids[i];
        distinct[i].start_pos = positions != NULL ? positions[i] : 0.0;
    }
    /* The kept requests are at the front of the array, so vertex starts {5, 7, 5} leave {5, 7} and
       a count of 2. */
    count = unique_requests(distinct, count);
    call->starts = palloc_array(trsp_reach_start, Max(count, 1));
    for (i = 0; i < count; i++)
    {
        call->starts[i].id = distinct[i].start_id;
        call->starts[i].position = distinct[i].start_pos;
    }
    call->start_count = count;
}

/* Runs once per query. Everything is allocated in the multi-call context, because run_reach leaves
   its answer in the context current on entry and the rows must outlive this call. */
static void
compute_reach(FunctionCallInfo fcinfo, const char *function, bool dovertex, bool prepared, bool vertices)
{
    FuncCallContext *funcctx = SRF_FIRSTCALL_INIT();
    MemoryContext caller_context = MemoryContextSwitchTo(funcctx->multi_call_memory_ctx);
    /* Zeroed, so next starts at the first row. */
    reach_rows *rows = palloc0(sizeof(reach_rows));

    reach_arguments(fcinfo, function, dovertex, prepared, &rows->call);
    run_reach(&rows->call, &rows->answer);
    rows->vertices = vertices;
    funcctx->user_fctx = rows;
    if (vertices && dovertex)
        funcctx->tuple_desc = result_descriptor(fcinfo, vertex_vertex_columns, lengthof(vertex_vertex_columns),
                                                "int4, int4, float8");
    else if (vertices)
        funcctx->tuple_desc = result_descriptor(fcinfo, edge_vertex_columns, lengthof(edge_vertex_columns),
                                                "int4, float8, int4, float8");
    else if (dovertex)
        funcctx->tuple_desc = result_descriptor(fcinfo, vertex_traversal_columns,
                                                lengthof(vertex_traversal_columns),
                                                "int4, int4, bool, int4, float8, float8, float8");
    else
        funcctx->tuple_desc = result_descriptor(fcinfo, edge_traversal_columns, lengthof(edge_traversal_columns),
                                                "int4, float8, int4, bool, int4, float8, float8, float8");
    /* Back to the caller's context, so that the tuples formed for each row do not pile up in the
       multi-call context. */
    MemoryContextSwitchTo(caller_context);
}

/* The start's columns: its vertex, or its edge and position. */
static int
start_columns(const reach_rows *rows, int32 start, Datum *values)
{
    /* start is an index into the distinct starts, not an id: with starts {5, 7}, index 1 gives id
       7. */
    const trsp_reach_start *s = &rows->call.starts[start];

    values[0] = Int32GetDatum(s->id);
    if (rows->call.dovertex)
        return 1;
    values[1] = Float8GetDatum(s->position);
    return 2;
}

/* Fills values with the next row and moves on, or returns false when the rows are used up. The
   count returned by start_columns, 1 or 2, is where the remaining columns begin, so a reached
   vertex's cost lands in values[2] for vertex starts and values[3] for edge starts. */
static bool
next_reach_row(reach_rows *rows, Datum *values)
{
    int         k;

    if (rows->vertices)
    {
        const trsp_reach_vertex *v;

        if (rows->next >= rows->answer.vertex_count)
            return false;
        v = &rows->answer.vertices[rows->next++];
        k = start_columns(rows, v->start, values);
        values[k++] = Int32GetDatum(v->vertex_id);
        values[k] = Float8GetDatum(v->cost);
        return true;
    }
    else
    {
        const trsp_reach_row *r;

        if (rows->next >= rows->answer.row_count)
            return false;
        r = &rows->answer.rows[rows->next++];
        k = start_columns(rows, r->start, values);
        values[k++] = Int32GetDatum(r->edge_id);
        values[k++] = BoolGetDatum(r->forward);
        values[k++] = Int32GetDatum(r->start_vertex);
        values[k++] = Float8GetDatum(r->start_cost);
        values[k++] = Float8GetDatum(r->end_cost);
        values[k] = Float8GetDatum(r->fraction);
        return true;
    }
}

/* The shared body of the SQL functions below, entered once per row returned. */
static Datum
reach_rows_out(FunctionCallInfo fcinfo, const char *function, bool dovertex, bool prepared, bool vertices)
{
    FuncCallContext *funcctx;
    /* Sized for the widest shape, 8 columns. Narrower rows fill a prefix, and heap_form_tuple
       reads no more columns than the descriptor has. */
    Datum       values[lengthof(edge_traversal_columns)];
    bool        nulls[lengthof(edge_traversal_columns)] = {false};

    /* The first call computes everything and then goes on to return the first row itself. */
    if (SRF_IS_FIRSTCALL())
        compute_reach(fcinfo, function, dovertex, prepared, vertices);
    funcctx = SRF_PERCALL_SETUP();
    /* SRF_RETURN_NEXT returns from the function, so the line after it is reached when no row is
       left, which includes an empty answer on the first call. */
    if (next_reach_row(funcctx->user_fctx, values))
        SRF_RETURN_NEXT(funcctx, HeapTupleGetDatum(heap_form_tuple(funcctx->tuple_desc, values, nulls)));
    SRF_RETURN_DONE(funcctx);
}

Datum
turn_restrict_driving_distance_vertex(PG_FUNCTION_ARGS)
{
    /* The flags are dovertex, prepared and vertices, in that order. The name is the one shown in
       argument errors, so the vertex, edge and prepared variants pass the same one. */
    return reach_rows_out(fcinfo, "turn_restrict_driving_distance", true, false, false);
}

Datum
turn_restrict_driving_distance_edge(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_driving_distance", false, false, false);
}

Datum
turn_restrict_reached_vertices_vertex(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_reached_vertices", true, false, true);
}

Datum
turn_restrict_reached_vertices_edge(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_reached_vertices", false, false, true);
}

Datum
turn_restrict_driving_distance_vertex_prepared(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_driving_distance", true, true, false);
}

Datum
turn_restrict_driving_distance_edge_prepared(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_driving_distance", false, true, false);
}

Datum
turn_restrict_reached_vertices_vertex_prepared(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_reached_vertices", true, true, true);
}

Datum
turn_restrict_reached_vertices_edge_prepared(PG_FUNCTION_ARGS)
{
    return reach_rows_out(fcinfo, "turn_restrict_reached_vertices", false, true, true);
}
