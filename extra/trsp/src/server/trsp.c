/*
 * trsp.c
 *
 * The two SQL-callable set-returning functions.  The first call checks the
 * arguments and computes the whole path; every call then returns one row.
 */
#include "trsp_server.h"

#include "access/htup_details.h"
#include "catalog/pg_type_d.h"
#include "fmgr.h"
#include "funcapi.h"
#include "utils/builtins.h"

/* Exported by name: the module is built with hidden visibility. */
extern PGDLLEXPORT Datum turn_restrict_shortest_path_vertex(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_edge(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_vertex_prepared(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_shortest_path_edge_prepared(PG_FUNCTION_ARGS);

PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_vertex);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_edge);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_vertex_prepared);
PG_FUNCTION_INFO_V1(turn_restrict_shortest_path_edge_prepared);

/* A text value as a NUL-terminated string in the current memory context. */
char *
text_to_string(Datum value)
{
    text       *plain = (text *) pg_detoast_datum((struct varlena *) DatumGetPointer(value));
    Size        length = VARSIZE(plain) - VARHDRSZ;
    char       *string = palloc(VARSIZE(plain));

    memcpy(string, VARDATA(plain), length);
    string[length] = '\0';
    return string;
}

/* Raises for the first of the given 0-based arguments that is NULL. */
void
check_not_null(FunctionCallInfo fcinfo, const int *arguments, int count)
{
    check_arguments_not_null(fcinfo, "turn_restrict_shortest_path", arguments, count);
}

void
check_arguments_not_null(FunctionCallInfo fcinfo, const char *function, const int *arguments, int count)
{
    int         i;

    for (i = 0; i < count; i++)
        if (PG_ARGISNULL(arguments[i]))
            ereport(ERROR,
                    (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                     errmsg("%s(): Argument %i may not be NULL", function, arguments[i] + 1)));
}

/* The restriction query, or NULL when the argument is NULL or empty. */
char *
restriction_query(FunctionCallInfo fcinfo, int argument)
{
    char       *sql;

    if (PG_ARGISNULL(argument))
        return NULL;
    sql = text_to_string(PG_GETARG_DATUM(argument));
    return sql[0] != '\0' ? sql : NULL;
}

/*
 * A position that is missing, or outside 0 .. 1, means the middle of the
 * edge.  Vertex requests take no positions (argument -1).
 */
static double
position_argument(FunctionCallInfo fcinfo, int argument)
{
    if (argument < 0 || PG_ARGISNULL(argument))
        return 0.5;
    return effective_position(PG_GETARG_FLOAT8(argument));
}

double
effective_position(double position)
{
    if (position < 0.0 || position > 1.0)
        return 0.5;
    return position;
}

/*
 * Rows are built from the function's own declared result type, never from a
 * type looked up by name: a same-named type elsewhere on the search path
 * must not change the row layout.  shown names the expected types.
 */
TupleDesc
result_descriptor(FunctionCallInfo fcinfo, const Oid *expected, int count, const char *shown)
{
    TupleDesc   desc;
    int         i;

    if (get_call_result_type(fcinfo, NULL, &desc) != TYPEFUNC_COMPOSITE)
        ereport(ERROR,
                (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                 errmsg("function returning record called in context that cannot accept type record")));
    if (desc->natts != count)
        ereport(ERROR,
                (errcode(ERRCODE_DATATYPE_MISMATCH),
                 errmsg("turn_restrict_shortest_path(): result rows must have %d columns (%s), not %d",
                        count, shown, desc->natts)));
    for (i = 0; i < desc->natts; i++)
    {
        Form_pg_attribute attribute = TupleDescAttr(desc, i);

        if (attribute->attisdropped || attribute->atttypid != expected[i])
            ereport(ERROR,
                    (errcode(ERRCODE_DATATYPE_MISMATCH),
                     errmsg("turn_restrict_shortest_path(): result rows must have the columns (%s)", shown),
                     errdetail("Column %d is of type %s.", i + 1,
                               format_type_be(attribute->atttypid))));
    }
    return BlessTupleDesc(desc);
}

/* One row per call; the rows live in the invocation's memory. */
static Datum
next_row(FunctionCallInfo fcinfo)
{
    FuncCallContext *funcctx = SRF_PERCALL_SETUP();
    const path_element *path = funcctx->user_fctx;

    if (funcctx->call_cntr < funcctx->max_calls)
    {
        const path_element *element = &path[funcctx->call_cntr];
        Datum       values[3];
        bool        nulls[3] = {false, false, false};
        HeapTuple   row;

        values[0] = Int32GetDatum(element->vertex_id);
        values[1] = Int32GetDatum(element->edge_id);
        values[2] = Float8GetDatum(element->cost);
        row = heap_form_tuple(funcctx->tuple_desc, values, nulls);
        SRF_RETURN_NEXT(funcctx, HeapTupleGetDatum(row));
    }
    SRF_RETURN_DONE(funcctx);
}

/*
 * Where each argument of a request sits in a function's argument list
 * (0-based); -1 for a position the function does not take.
 */
typedef struct call_layout
{
    bool        dovertex;
    bool        prepared;       /* argument 0 names a prepared network */
    int         start_id;
    int         start_pos;
    int         end_id;
    int         end_pos;
    int         has_reverse_cost;
    int         restrictions;
    int         required_count;
    int         required[5];    /* must not be NULL, tested in this order */
} call_layout;

static const Oid path_columns[] = {INT4OID, INT4OID, FLOAT8OID};

/* directed (vertex: 3, edge: 5) must not be NULL; the edge records say
 * which directions are open. */
static const call_layout vertex_call = {true, false, 1, -1, 2, -1, 4, 5, 5, {0, 1, 2, 3, 4}};
static const call_layout edge_call = {false, false, 1, 2, 3, 4, 6, 7, 5, {0, 1, 3, 5, 6}};
static const call_layout prepared_vertex_call = {true, true, 1, -1, 2, -1, -1, -1, 3, {0, 1, 2}};
static const call_layout prepared_edge_call = {false, true, 1, 2, 3, 4, -1, -1, 3, {0, 1, 3}};

/* The first call: the whole computation, into the invocation's memory. */
static void
compute_rows(FunctionCallInfo fcinfo, const call_layout *call)
{
    FuncCallContext *funcctx = SRF_FIRSTCALL_INIT();
    MemoryContext caller_context = MemoryContextSwitchTo(funcctx->multi_call_memory_ctx);
    path_element *path = NULL;
    int32       path_count = 0;
    char       *restrict_sql;
    char       *sql;

    check_not_null(fcinfo, call->required, call->required_count);
    sql = text_to_string(PG_GETARG_DATUM(0));
    if (call->prepared)
        compute_prepared_trsp(sql, call->dovertex,
                              PG_GETARG_INT32(call->start_id), position_argument(fcinfo, call->start_pos),
                              PG_GETARG_INT32(call->end_id), position_argument(fcinfo, call->end_pos),
                              &path, &path_count);
    else
    {
        restrict_sql = restriction_query(fcinfo, call->restrictions);
        compute_trsp(sql, call->dovertex,
                     PG_GETARG_INT32(call->start_id), position_argument(fcinfo, call->start_pos),
                     PG_GETARG_INT32(call->end_id), position_argument(fcinfo, call->end_pos),
                     PG_GETARG_BOOL(call->has_reverse_cost), restrict_sql, &path, &path_count);
    }

    funcctx->max_calls = path_count;
    funcctx->user_fctx = path;
    funcctx->tuple_desc = result_descriptor(fcinfo, path_columns, lengthof(path_columns),
                                            "int4, int4, float8");
    MemoryContextSwitchTo(caller_context);
}

static Datum
path_rows(FunctionCallInfo fcinfo, const call_layout *call)
{
    if (SRF_IS_FIRSTCALL())
        compute_rows(fcinfo, call);
    return next_row(fcinfo);
}

Datum
turn_restrict_shortest_path_vertex(PG_FUNCTION_ARGS)
{
    return path_rows(fcinfo, &vertex_call);
}

Datum
turn_restrict_shortest_path_edge(PG_FUNCTION_ARGS)
{
    return path_rows(fcinfo, &edge_call);
}

Datum
turn_restrict_shortest_path_vertex_prepared(PG_FUNCTION_ARGS)
{
    return path_rows(fcinfo, &prepared_vertex_call);
}

Datum
turn_restrict_shortest_path_edge_prepared(PG_FUNCTION_ARGS)
{
    return path_rows(fcinfo, &prepared_edge_call);
}
