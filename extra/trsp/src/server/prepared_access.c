/*
 * prepared_access.c
 *
 * Who may use a prepared network.  Preparing records every relation the
 * queries read, as their plans name them (views expanded, each with the
 * role its rights are checked against and the columns read); a role may
 * use the network when it may read all of them, when it is the owner (or
 * a member), when the owner granted it, or as a superuser.  Queries whose
 * rows may depend on who runs them (a function that is not built in, a
 * relation with row security) leave only the owner and the grants.
 */
#include "prepared_network.h"

#include "access/htup_details.h"
#include "catalog/pg_class.h"
#include "executor/spi.h"
#include "miscadmin.h"
#include "nodes/nodeFuncs.h"
#include "optimizer/optimizer.h"
#include "parser/parsetree.h"
#include "utils/acl.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/plancache.h"
#include "utils/syscache.h"

typedef struct relation_walk
{
    network_header *header;
} relation_walk;

static bool
is_added_function(Oid function, void *context)
{
    (void) context;
    return function >= FirstNormalObjectId;
}

/* What the rights need of a relation's pg_class row: false when the
 * relation is gone.  file is 0 for a view. */
static bool
look_up_relation(Oid relid, Oid *file, bool *row_security)
{
    HeapTuple   tuple = SearchSysCache1(RELOID, ObjectIdGetDatum(relid));
    Form_pg_class form;

    if (!HeapTupleIsValid(tuple))
        return false;
    form = (Form_pg_class) GETSTRUCT(tuple);
    *file = form->relfilenode;
    *row_security = form->relrowsecurity;
    ReleaseSysCache(tuple);
    return true;
}

static network_relation *
relation_entry(network_header *header, Oid relid, Oid check_as)
{
    int         i;
    network_relation *entry;
    bool        row_security = false;

    for (i = 0; i < header->relation_count; i++)
        if (header->relations[i].relid == relid && header->relations[i].check_as == check_as)
            return &header->relations[i];
    if (header->relation_count == NETWORK_MAX_RELATIONS)
        ereport(ERROR,
                (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                 errmsg("the queries of a prepared network may read at most %d relations",
                        NETWORK_MAX_RELATIONS)));
    entry = &header->relations[header->relation_count++];
    memset(entry, 0, sizeof(*entry));
    entry->relid = relid;
    entry->check_as = check_as;
    if (look_up_relation(relid, &entry->filenode, &row_security) && row_security)
        header->needs_grant = true;
    entry->writes = DatumGetInt64(DirectFunctionCall1(pg_stat_get_tuples_inserted, ObjectIdGetDatum(relid))) +
        DatumGetInt64(DirectFunctionCall1(pg_stat_get_tuples_updated, ObjectIdGetDatum(relid))) +
        DatumGetInt64(DirectFunctionCall1(pg_stat_get_tuples_deleted, ObjectIdGetDatum(relid)));
    return entry;
}

static void
add_relation(network_header *header, const RangeTblEntry *rte)
{
    network_relation *entry = relation_entry(header, rte->relid, rte->checkAsUser);
    int         column = -1;

    while ((column = bms_next_member(rte->selectedCols, column)) >= 0)
        if (column < NETWORK_COLUMN_BITS)
            entry->columns[column / 8] |= (uint8) (1 << (column % 8));
}

static bool
walk_relations(Node *node, relation_walk *walk)
{
    if (node == NULL)
        return false;
    if (IsA(node, RangeTblEntry))
    {
        RangeTblEntry *rte = (RangeTblEntry *) node;

        if (rte->rtekind == RTE_RELATION && (rte->requiredPerms & ACL_SELECT))
            add_relation(walk->header, rte);
        return false;
    }
    if (IsA(node, Query))
        return query_tree_walker((Query *) node, walk_relations, walk, QTW_EXAMINE_RTES_BEFORE);
    if (check_functions_in_node(node, is_added_function, NULL))
        walk->header->needs_grant = true;
    return expression_tree_walker(node, walk_relations, walk);
}

static void
record_query(network_header *header, const char *sql)
{
    SPIPlanPtr  plan = SPI_prepare(sql, 0, NULL);
    relation_walk walk = {header};
    ListCell   *source_cell;

    if (plan == NULL)
        elog(ERROR, "turn_restrict_prepare_network: couldn't create query plan via SPI");
    foreach(source_cell, SPI_plan_get_plan_sources(plan))
    {
        CachedPlanSource *source = lfirst(source_cell);
        ListCell   *query_cell;

        foreach(query_cell, source->query_list)
            (void) walk_relations(lfirst(query_cell), &walk);
    }
    SPI_freeplan(plan);
}

void
record_relations(network_header *header, const char *edges_sql, const char *restrictions_sql)
{
    header->relation_count = 0;
    header->needs_grant = false;
    record_query(header, edges_sql);
    if (restrictions_sql != NULL)
        record_query(header, restrictions_sql);
}

static bool
may_read_relation(const network_relation *relation)
{
    Oid         role = OidIsValid(relation->check_as) ? relation->check_as : GetUserId();
    int         column;
    Oid         file;
    bool        row_security;

    if (!look_up_relation(relation->relid, &file, &row_security) || row_security)
        return false;
    if (pg_class_aclcheck(relation->relid, role, ACL_SELECT) == ACLCHECK_OK)
        return true;
    /* Rights on each column read will do, as they do for the query. */
    for (column = 0; column < NETWORK_COLUMN_BITS; column++)
    {
        AttrNumber  attnum = (AttrNumber) (column + FirstLowInvalidHeapAttributeNumber);

        if (!(relation->columns[column / 8] & (1 << (column % 8))))
            continue;
        if (attnum == InvalidAttrNumber ||
            pg_attribute_aclcheck(relation->relid, attnum, role, ACL_SELECT) != ACLCHECK_OK)
            return false;
    }
    return true;
}

bool
may_use_network(const char *name, const network_header *header)
{
    Oid         user = GetUserId();
    Oid        *grantees;
    int         grantee_count;
    int         i;

    bool        may_read = !header->needs_grant;

    if (superuser() || has_privs_of_role(user, header->owner))
        return true;
    /* The rights first: they need the catalog's caches, the grants a file. */
    for (i = 0; i < header->relation_count && may_read; i++)
        may_read = may_read_relation(&header->relations[i]);
    if (may_read)
        return true;
    grantees = read_grants(name, &grantee_count);
    for (i = 0; i < grantee_count; i++)
        if (has_privs_of_role(user, grantees[i]))
            return true;
    return false;
}

void
check_network_owner(const char *name, const network_header *header, const char *action)
{
    if (superuser() || has_privs_of_role(GetUserId(), header->owner))
        return;
    ereport(ERROR,
            (errcode(ERRCODE_INSUFFICIENT_PRIVILEGE),
             errmsg("must be owner of prepared network \"%s\" to %s it", name, action)));
}
