/*
 * prepared.c
 *
 * The SQL functions that prepare, refresh, drop, grant and list prepared
 * networks.  The routing functions on a prepared network are the overloads
 * in trsp.c, trsp_batch.c and trsp_reach.c.
 */
#include "prepared_network.h"

#include "access/htup_details.h"
#include "catalog/pg_type_d.h"
#include "funcapi.h"
#include "miscadmin.h"
#include "utils/array.h"
#include "utils/builtins.h"

/* Each function here checks its SQL arguments and raises an error or passes the work on to the
   network store. Refresh, drop and the grant changes first read the stored header, because it
   names the owner whose rights they check before anything is written or removed. Prepare has no
   header yet, so it builds a network_source from its arguments, while refresh rebuilds the same
   structure from the header. Grant and revoke share one routine that rewrites the whole grant
   list. The listing has no owner check: it shows every network and hides only the query texts from
   roles that may not use it. */
extern PGDLLEXPORT Datum turn_restrict_prepare_network(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_refresh_network(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_drop_network(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_grant_network(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_revoke_network(PG_FUNCTION_ARGS);
extern PGDLLEXPORT Datum turn_restrict_prepared_networks(PG_FUNCTION_ARGS);

PG_FUNCTION_INFO_V1(turn_restrict_prepare_network);
PG_FUNCTION_INFO_V1(turn_restrict_refresh_network);
PG_FUNCTION_INFO_V1(turn_restrict_drop_network);
PG_FUNCTION_INFO_V1(turn_restrict_grant_network);
PG_FUNCTION_INFO_V1(turn_restrict_revoke_network);
PG_FUNCTION_INFO_V1(turn_restrict_prepared_networks);

/* The name argument, checked. */
static char *
name_argument(FunctionCallInfo fcinfo, const char *function)
{
    static const int required[] = {0};
    char       *name;

    /* The null check has to come first, since text_to_string would follow the null datum as a
       pointer. */
    check_arguments_not_null(fcinfo, function, required, lengthof(required));
    name = text_to_string(PG_GETARG_DATUM(0));
    check_network_name(name);
    return name;
}

/* The header of an existing network, or the error that it does not exist. */
static network_header *
existing_network(const char *name)
{
    network_header *header = read_network_header(name);

    if (header == NULL)
        ereport(ERROR,
                (errcode(ERRCODE_UNDEFINED_OBJECT),
                 errmsg("prepared network \"%s\" does not exist", name)));
    return header;
}

/* turn_restrict_prepare_network(name, edges_sql, restrictions_sql,
 * has_reverse_cost, landmarks) */
Datum
turn_restrict_prepare_network(PG_FUNCTION_ARGS)
{
    /* Arguments 2 (restrictions) and 4 (landmarks) are left out because NULL is a valid value for
       both. */
    static const int required[] = {0, 1, 3};
    network_source source = {0};

    check_arguments_not_null(fcinfo, "turn_restrict_prepare_network", required, lengthof(required));
    source.name = name_argument(fcinfo, "turn_restrict_prepare_network");
    source.edges_sql = text_to_string(PG_GETARG_DATUM(1));
    source.restrictions_sql = restriction_query(fcinfo, 2);
    source.has_reverse_cost = PG_GETARG_BOOL(3);
    /* NULL asks for the automatic choice. The range check below skips that case, so
       TRSP_LANDMARKS_AUTO need not lie within 0 to TRSP_LANDMARKS_MOST. */
    source.landmarks = PG_ARGISNULL(4) ? TRSP_LANDMARKS_AUTO : PG_GETARG_INT32(4);
    source.owner = GetUserId();
    if (!PG_ARGISNULL(4) && (source.landmarks < 0 || source.landmarks > TRSP_LANDMARKS_MOST))
        ereport(ERROR,
                (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                 errmsg("turn_restrict_prepare_network(): landmarks must be NULL or 0 to %d, not %d",
                        TRSP_LANDMARKS_MOST, source.landmarks)));
    if (network_exists(source.name))
        ereport(ERROR,
                (errcode(ERRCODE_DUPLICATE_OBJECT),
                 errmsg("prepared network \"%s\" already exists", source.name),
                 errhint("Refresh it with turn_restrict_refresh_network, or drop it first.")));
    store_network(&source, false);
    PG_RETURN_DATUM(PG_GETARG_DATUM(0));
}

/* turn_restrict_refresh_network(network): its queries again, as the caller. */
Datum
turn_restrict_refresh_network(PG_FUNCTION_ARGS)
{
    char       *name = name_argument(fcinfo, "turn_restrict_refresh_network");
    network_header *header = existing_network(name);
    network_source source = {0};

    /* Checked before the stored queries are used, so a caller without the owner's rights never
       gets them run through here. */
    check_network_owner(name, header, "refresh");
    source.name = name;
    source.edges_sql = header_edges_sql(header);
    source.restrictions_sql = header_restrictions_sql(header);
    source.has_reverse_cost = header->has_reverse_cost;
    /* The requested value is passed on, not the count in the summary, so a network prepared with
       the automatic choice gets that choice again at each refresh. */
    source.landmarks = header->landmarks_requested;
    /* The owner carries over from the header: a superuser or a member of the owning role can
       refresh without becoming the owner. */
    source.owner = header->owner;
    store_network(&source, true);
    PG_RETURN_DATUM(PG_GETARG_DATUM(0));
}

/* turn_restrict_drop_network(network, if_exists) */
Datum
turn_restrict_drop_network(PG_FUNCTION_ARGS)
{
    char       *name = name_argument(fcinfo, "turn_restrict_drop_network");
    /* A NULL if_exists counts as false, so a missing network is then an error. */
    bool        if_exists = !PG_ARGISNULL(1) && PG_GETARG_BOOL(1);
    network_header *header = read_network_header(name);

    if (header == NULL && if_exists)
        PG_RETURN_BOOL(false);
    if (header == NULL)
        (void) existing_network(name);
    check_network_owner(name, header, "drop");
    PG_RETURN_BOOL(remove_network(name));
}

/* Adds or removes one role of the network's grants. */
static void
change_grant(FunctionCallInfo fcinfo, const char *function, bool grant)
{
    static const int required[] = {0, 1};
    char       *name;
    network_header *header;
    Oid         role;
    Oid        *roles;
    Oid        *kept;
    int         count;
    int         kept_count = 0;
    int         i;

    check_arguments_not_null(fcinfo, function, required, lengthof(required));
    name = name_argument(fcinfo, function);
    header = existing_network(name);
    role = PG_GETARG_OID(1);
    check_network_owner(name, header, grant ? "grant" : "revoke");
    roles = read_grants(name, &count);
    /* One slot more than the present grants, for the role a grant appends; it also keeps the array
       non-empty when there are none. */
    kept = palloc_array(Oid, count + 1);
    /* The role is left out in both cases, which keeps a repeated grant from storing it twice. With
       grants {10, 20, 30}, granting 20 writes {10, 30, 20} and revoking 20 writes {10, 30};
       revoking a role that isn't listed writes the same list back. */
    for (i = 0; i < count; i++)
        if (roles[i] != role)
            kept[kept_count++] = roles[i];
    if (grant)
        kept[kept_count++] = role;
    write_grants(name, kept, kept_count);
}

Datum
turn_restrict_grant_network(PG_FUNCTION_ARGS)
{
    change_grant(fcinfo, "turn_restrict_grant_network", true);
    PG_RETURN_VOID();
}

Datum
turn_restrict_revoke_network(PG_FUNCTION_ARGS)
{
    change_grant(fcinfo, "turn_restrict_revoke_network", false);
    PG_RETURN_VOID();
}

/* An oid[] or regrole[] (type) of the values. */
static Datum
oid_array(const Oid *values, int count, Oid type)
{
    Datum      *items = palloc_array(Datum, Max(count, 1));
    int         i;

    for (i = 0; i < count; i++)
        items[i] = ObjectIdGetDatum(values[i]);
    /* regrole is stored just like oid (four bytes, by value, int alignment), so one routine serves
       both. A count of 0 gives an empty array, not NULL. */
    return PointerGetDatum(construct_array(items, count, type, sizeof(Oid), true, TYPALIGN_INT));
}

/* Must equal the highest index list_row fills plus one, and cover the columns of the SQL result
   type, since the tuplestore reads one value and one null flag for each of them. */
#define LIST_COLUMNS 17

/* One row of the list: what the header says, the queries only to those
 * who may use the network. */
static void
list_row(const char *name, const network_header *header, Datum *values, bool *nulls)
{
    int         grant_count;
    Oid        *grants = read_grants(name, &grant_count);
    bool        usable = may_use_network(name, header);
    int         n = header->relation_count;
    Oid        *relids = palloc_array(Oid, Max(n, 1));
    Oid        *files = palloc_array(Oid, Max(n, 1));
    Datum      *writes = palloc_array(Datum, Max(n, 1));
    int         i;

    /* Splits the relations into three arrays with a shared order, so element i of each result
       column describes the same relation. A relation read under two different check_as roles has
       two entries and appears twice. */
    for (i = 0; i < n; i++)
    {
        relids[i] = header->relations[i].relid;
        files[i] = header->relations[i].filenode;
        /* The count of inserted, updated and deleted rows as it stood when the relation was
           recorded, not the present one. */
        writes[i] = Int64GetDatum(header->relations[i].writes);
    }
    /* The caller's arrays arrive uninitialised, so every flag is cleared before single columns are
       set to null. */
    memset(nulls, 0, sizeof(bool) * LIST_COLUMNS);
    values[0] = CStringGetTextDatum(name);
    values[1] = ObjectIdGetDatum(header->owner);
    values[2] = Int64GetDatum(header->summary.edge_count);
    values[3] = Int64GetDatum(header->summary.vertex_count);
    values[4] = Int64GetDatum(header->summary.rule_count);
    /* Counts everything up to the end of the image, including what lies before it, not the image
       alone. */
    values[5] = Int64GetDatum((int64) (header->image_offset + header->image_bytes));
    values[6] = Int32GetDatum(header->summary.landmark_count);
    values[7] = BoolGetDatum(header->summary.exact_via_chains);
    values[8] = TimestampTzGetDatum(header->prepared_at);
    values[9] = BoolGetDatum(header->has_reverse_cost);
    values[10] = CStringGetTextDatum(header_edges_sql(header));
    nulls[10] = !usable;
    nulls[11] = !usable || header_restrictions_sql(header) == NULL;
    /* The text is built only when it will be shown: a network without a restrictions query has no
       string to convert. */
    if (!nulls[11])
        values[11] = CStringGetTextDatum(header_restrictions_sql(header));
    values[12] = oid_array(relids, n, OIDOID);
    values[13] = oid_array(files, n, OIDOID);
    values[14] = PointerGetDatum(construct_array(writes, n, INT8OID, sizeof(int64), FLOAT8PASSBYVAL,
                                                 TYPALIGN_DOUBLE));
    values[15] = oid_array(grants, grant_count, REGROLEOID);
    values[16] = BoolGetDatum(usable);
}

/* turn_restrict_prepared_networks(): every network of this database. */
Datum
turn_restrict_prepared_networks(PG_FUNCTION_ARGS)
{
    ReturnSetInfo *rsinfo = (ReturnSetInfo *) fcinfo->resultinfo;
    char      **names;
    int         count;
    int         i;

    /* Creates the tuplestore and row descriptor that the loop below uses through rsinfo, so it
       must run first. */
    InitMaterializedSRF(fcinfo, 0);
    names = list_networks(&count);
    for (i = 0; i < count; i++)
    {
        network_header *header = read_network_header(names[i]);
        Datum       values[LIST_COLUMNS];
        bool        nulls[LIST_COLUMNS];

        /* Dropped since the directory was read. */
        if (header == NULL)
            continue;
        list_row(names[i], header, values, nulls);
        /* The row is copied into the tuplestore, so the arrays can be filled afresh for the next
           network. */
        tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
    }
    /* The rows travel through rsinfo; this return value carries nothing. */
    return (Datum) 0;
}
