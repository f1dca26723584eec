/*
 * array_arguments.c
 *
 * The array arguments of the many-routes and reach functions: ids, and
 * positions on edges.  Errors name the SQL function they are given.
 */
#include "trsp_server.h"

#include "catalog/pg_type_d.h"
#include "utils/array.h"

/* A one-dimensional array argument, already known not to be NULL. */
static ArrayType *
array_argument(FunctionCallInfo fcinfo, const char *function, int argument, const char *name)
{
    ArrayType  *array = PG_GETARG_ARRAYTYPE_P(argument);

    if (ARR_NDIM(array) > 1)
        ereport(ERROR,
                (errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
                 errmsg("%s(): Argument %d (%s) must be a one-dimensional array",
                        function, argument + 1, name)));
    return array;
}

/* The elements of an int4[] argument; a NULL element is an error. */
int32 *
id_array(FunctionCallInfo fcinfo, const char *function, int argument, const char *name, int32 *count)
{
    ArrayType  *array = array_argument(fcinfo, function, argument, name);
    Datum      *values;
    bool       *nulls;
    int         n;
    int32      *ids;
    int         i;

    deconstruct_array(array, INT4OID, sizeof(int32), true, TYPALIGN_INT, &values, &nulls, &n);
    ids = palloc_array(int32, Max(n, 1));
    for (i = 0; i < n; i++)
    {
        if (nulls[i])
            ereport(ERROR,
                    (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                     errmsg("%s(): Argument %d (%s) may not contain NULL",
                            function, argument + 1, name)));
        ids[i] = DatumGetInt32(values[i]);
    }
    *count = n;
    return ids;
}

/*
 * The positions for `count` edges: a NULL array, a NULL element, or one
 * outside 0 .. 1 means the middle of the edge.  The array must be as long
 * as the edge array.
 */
double *
position_array(FunctionCallInfo fcinfo, const char *function, int argument, const char *name,
               const char *edges_name, int32 count)
{
    double     *positions = palloc_array(double, Max(count, 1));
    Datum      *values;
    bool       *nulls;
    int         n;
    int         i;

    for (i = 0; i < count; i++)
        positions[i] = 0.5;
    if (PG_ARGISNULL(argument))
        return positions;
    deconstruct_array(array_argument(fcinfo, function, argument, name), FLOAT8OID, sizeof(float8),
                      FLOAT8PASSBYVAL, TYPALIGN_DOUBLE, &values, &nulls, &n);
    if (n != count)
        ereport(ERROR,
                (errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
                 errmsg("%s(): %s and %s must have the same length",
                        function, edges_name, name),
                 errdetail("%s has %d elements, %s has %d.", edges_name, count, name, n)));
    for (i = 0; i < n; i++)
        if (!nulls[i])
            positions[i] = effective_position(DatumGetFloat8(values[i]));
    return positions;
}

