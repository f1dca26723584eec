/*
 * batch_driver.c
 *
 * Many requests inside the calling statement: read each query once, check
 * every id, run the engine's batch entry point on up to
 * velmora_trsp.max_threads threads, and hand back its answers in server
 * memory.
 */
#include "trsp_server.h"

#include <stdlib.h>
#include <string.h>

#include "executor/spi.h"
#include "miscadmin.h"

#include "prepared_network.h"

/* Answers a set of route requests with one engine call. run_batch takes the requests from its
   caller or from a combinations query whose duplicates are dropped, then open_request_network
   supplies the edges and has the ids checked before the engine runs. The engine reaches its input
   through the batch_request that run_batch_request and describe_failed_request share. Its answers
   end up in the memory context that was current when run_batch was entered. */
typedef struct numbered_request
{
    trsp_request request;
    int32       position;
} numbered_request;

/*
 * Requests compare by their bytes, so that the order is total (NaN
 * positions too), with -0 taken as 0: the two positions are one point.
 */
static int
compare_requests(const trsp_request *x, const trsp_request *y)
{
    trsp_request a = *x;
    trsp_request b = *y;

    /* Not a no-op: -0.0 == 0.0 holds, so the assignment clears the sign bit that memcmp would
       otherwise see. */
    if (a.start_pos == 0.0)
        a.start_pos = 0.0;
    if (a.end_pos == 0.0)
        a.end_pos = 0.0;
    if (b.start_pos == 0.0)
        b.start_pos = 0.0;
    if (b.end_pos == 0.0)
        b.end_pos = 0.0;
    /* The order has no numeric meaning; it only brings equal requests together. Every byte counts,
       so a caller that fills only some fields has to zero the rest first. */
    return memcmp(&a, &b, sizeof(trsp_request));
}

static int
compare_numbered(const void *a, const void *b)
{
    const numbered_request *x = a;
    const numbered_request *y = b;
    int         order = compare_requests(&x->request, &y->request);

    if (order != 0)
        return order;
    /* qsort is not stable, so equal requests are ordered by position, which puts the first
       appearance at the head of its group. */
    return (x->position > y->position) - (x->position < y->position);
}

/* Removes duplicates in place and returns the new count; survivors keep their original order. For
   A B A C B the sorted positions are A0 A2 B1 B4 C3 (taking A < B < C), so 0, 1 and 3 are kept and
   the array starts A B C. Entries past the returned count are leftovers. */
int32
unique_requests(trsp_request *items, int32 count)
{
    numbered_request *sorted;
    bool       *keep;
    int32       i;
    int32       kept = 0;

    if (count <= 1)
        return count;
    /* The huge flag lifts palloc's usual limit of about 1 GB, and the cast makes the product a
       Size rather than an int. */
    sorted = palloc_extended((Size) count * sizeof(numbered_request), MCXT_ALLOC_HUGE);
    keep = palloc0_array(bool, count);
    for (i = 0; i < count; i++)
    {
        sorted[i].request = items[i];
        sorted[i].position = i;
    }
    qsort(sorted, count, sizeof(numbered_request), compare_numbered);
    for (i = 0; i < count; i++)
        if (i == 0 || compare_requests(&sorted[i].request, &sorted[i - 1].request) != 0)
            keep[sorted[i].position] = true;
    /* kept never runs ahead of i, so no entry is overwritten before it has been read. */
    for (i = 0; i < count; i++)
        if (keep[i])
            items[kept++] = items[i];
    pfree(sorted);
    pfree(keep);
    return kept;
}

static int
compare_int32(const void *a, const void *b)
{
    int32       x = *(const int32 *) a;
    int32       y = *(const int32 *) b;

    /* Comparing instead of subtracting avoids signed overflow, for instance with INT_MIN and 1. */
    return (x > y) - (x < y);
}

void
report_missing_id(id_role role, int32 id)
{
    const char *name = role == ID_START ? "Start" : role == ID_TARGET ? "Target" : "Vertex";

    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("%s id %d was not found.", name, id)));
}

/*
 * Raises for the first id of the first check that no edge has (as a vertex
 * in vertex mode, as an edge id otherwise): one pass over the edges marks
 * the ids that occur.
 */
void
check_ids(const edge *edges, int32 edge_count, bool dovertex,
          const id_check *checks, int check_count)
{
    int32       total = 0;
    int32      *wanted;
    bool       *seen;
    int32       distinct = 0;
    int32       i;
    int         c;

    for (c = 0; c < check_count; c++)
        total += checks[c].count;
    if (total == 0)
        return;
    wanted = palloc_array(int32, total);
    for (c = 0; c < check_count; c++)
        for (i = 0; i < checks[c].count; i++)
            wanted[distinct++] = checks[c].ids[i];
    /* Sorting and compacting let bsearch find each id in one slot: 7, 3, 7 becomes 3, 7 with
       distinct = 2, and seen runs parallel to that. */
    qsort(wanted, total, sizeof(int32), compare_int32);
    distinct = 0;
    for (i = 0; i < total; i++)
        if (i == 0 || wanted[i] != wanted[distinct - 1])
            wanted[distinct++] = wanted[i];
    seen = palloc0_array(bool, distinct);

    for (i = 0; i < edge_count; i++)
    {
        int32       ends[2] = {edges[i].source, edges[i].target};
        int         k;

        /* In vertex mode an id counts as present at either end of an edge; otherwise the single
           round tests the edge's own id. */
        for (k = 0; k < (dovertex ? 2 : 1); k++)
        {
            int32       id = dovertex ? ends[k] : edges[i].id;
            int32      *hit = bsearch(&id, wanted, distinct, sizeof(int32), compare_int32);

            if (hit != NULL)
                seen[hit - wanted] = true;
        }
        if ((i & 0xffff) == 0)
            CHECK_FOR_INTERRUPTS();
    }
    /* Going through the checks in the caller's order, not the sorted one, decides which missing id
       is reported. hit cannot be NULL here, since every checked id was put into wanted. */
    for (c = 0; c < check_count; c++)
        for (i = 0; i < checks[c].count; i++)
        {
            int32      *hit = bsearch(&checks[c].ids[i], wanted, distinct, sizeof(int32), compare_int32);

            if (!seen[hit - wanted])
                report_missing_id(checks[c].role, checks[c].ids[i]);
        }
    pfree(wanted);
    pfree(seen);
}

/* A network name takes precedence: both queries are then ignored and the ids are checked against
   the prepared network. The zeroed struct leaves prepared NULL in the other case, which is how
   run_batch_request tells the two apart. */
void
open_request_network(request_network *network, const char *network_name,
                     const char *edges_sql, const char *restrict_sql,
                     bool has_reverse_cost, bool dovertex,
                     const id_check *checks, int check_count)
{
    edge       *edges;

    memset(network, 0, sizeof(*network));
    if (network_name != NULL)
    {
        network->prepared = use_prepared_network(network_name);
        check_network_ids(network->prepared, dovertex, checks, check_count);
        return;
    }
    edges = read_query_read_only(edges_sql, QUERY_EDGES, has_reverse_cost, &network->edge_count);
    network->edges = edges;
    check_vertex_span(edges, network->edge_count);
    /* Checked before the restrictions are read, so an unknown id fails without running that query. */
    check_ids(edges, network->edge_count, dovertex, checks, check_count);
    if (restrict_sql != NULL)
        network->restricts = read_query_read_only(restrict_sql, QUERY_RESTRICTIONS, false,
                                                  &network->restrict_count);
}

/* The distinct starts and ends of the requests, in order of appearance. */
static void
checks_of_requests(batch_call *call)
{
    int32       count = call->request_count;
    trsp_request *starts = palloc_array(trsp_request, Max(count, 1));
    trsp_request *ends = palloc_array(trsp_request, Max(count, 1));
    int32      *start_ids;
    int32      *end_ids;
    int32       i;

    /* unique_requests compares whole records, so the fields not set below must hold equal bytes.
       Both lists carry their id in start_id: pairs (1,5), (1,6), (2,5) give starts 1, 2 and ends
       5, 6. */
    memset(starts, 0, sizeof(trsp_request) * Max(count, 1));
    memset(ends, 0, sizeof(trsp_request) * Max(count, 1));
    for (i = 0; i < count; i++)
    {
        starts[i].start_id = call->requests[i].start_id;
        ends[i].start_id = call->requests[i].end_id;
    }
    call->checks[0].count = unique_requests(starts, count);
    call->checks[1].count = unique_requests(ends, count);
    start_ids = palloc_array(int32, Max(count, 1));
    end_ids = palloc_array(int32, Max(count, 1));
    for (i = 0; i < call->checks[0].count; i++)
        start_ids[i] = starts[i].start_id;
    for (i = 0; i < call->checks[1].count; i++)
        end_ids[i] = ends[i].start_id;
    call->checks[0].ids = start_ids;
    call->checks[0].role = ID_START;
    call->checks[1].ids = end_ids;
    call->checks[1].role = ID_TARGET;
    call->check_count = 2;
}

/*
 * Moves the engine's malloc'd answers into server memory and frees them at
 * once, so that a caller that stops reading rows early leaks nothing.
 */
static void
adopt_answers(MemoryContext target, trsp_batch_result *result, int32 count,
              batch_answer *answer)
{
    answer->rows = copy_to_server(target, result->rows, (Size) result->row_count * sizeof(path_element));
    answer->row_end = copy_to_server(target, result->row_end, (Size) count * sizeof(int64));
    answer->agg_cost = copy_to_server(target, result->agg_cost, (Size) count * sizeof(double));
    answer->found = copy_to_server(target, result->found, (Size) count * sizeof(bool));
    /* The engine's arrays are freed before the copies are tested, so that reporting a failed copy
       does not leave them behind. */
    trsp_batch_free(result);
    if (answer->rows == NULL || answer->row_end == NULL || answer->agg_cost == NULL ||
        answer->found == NULL)
        report_out_of_memory();
}

/* A batch request and what the engine hands back for it. */
typedef struct batch_request
{
    const batch_call *call;
    request_network network;
    trsp_batch_result result;
    /* Index into call->requests of the request that failed, or negative when the failure belongs
       to no single request. */
    int32       failed;
} batch_request;

static trsp_status
run_batch_request(trsp_call *call, void *context)
{
    batch_request *b = context;
    const request_network *n = &b->network;

    if (n->prepared != NULL)
        return trsp_network_route_batch(call, n->prepared, b->call->dovertex, b->call->requests,
                                        b->call->request_count, b->call->keep_rows,
                                        velmora_trsp_max_threads, &b->result, &b->failed);
    return trsp_route_batch(call, n->edges, (uint32) n->edge_count, n->restricts, n->restrict_count,
                            b->call->dovertex, b->call->requests, b->call->request_count,
                            b->call->keep_rows, velmora_trsp_max_threads, &b->result, &b->failed);
}

/* The request that failed, when the failure is not the whole call's. */
static char *
describe_failed_request(void *context)
{
    const batch_request *b = context;
    const trsp_request *r;

    if (b->failed < 0)
        return NULL;
    r = &b->call->requests[b->failed];
    if (b->call->dovertex)
        return psprintf("The path from vertex %d to vertex %d.", r->start_id, r->end_id);
    return psprintf("The path from edge %d at %g to edge %d at %g.",
                    r->start_id, r->start_pos, r->end_id, r->end_pos);
}

void
run_batch(batch_call *call, batch_answer *answer)
{
    /* Taken before SPI_connect, which switches to a context that SPI_finish releases; the answer
       has to outlive that. */
    MemoryContext result_context = CurrentMemoryContext;
    batch_request b = {0};
    engine_request request = {run_batch_request, &b, describe_failed_request, NULL, NULL};

    memset(answer, 0, sizeof(*answer));
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "turn_restrict_shortest_path: couldn't open a connection to SPI");

    /* Replaces the call's requests and id checks; without a combinations query the caller must
       have filled in both. */
    if (call->combinations_sql != NULL)
    {
        call->requests = read_query_read_only(call->combinations_sql, QUERY_COMBINATIONS,
                                              false, &call->request_count);
        call->request_count = unique_requests(call->requests, call->request_count);
        checks_of_requests(call);
    }

    b.call = call;
    /* The zero initializer would blame request 0 for a failure of the whole call. */
    b.failed = -1;
    open_request_network(&b.network, call->network_name, call->edges_sql, call->restrict_sql,
                         call->has_reverse_cost, call->dovertex, call->checks, call->check_count);

    /* The copy is made after duplicates are dropped, so its entries line up with the per-request
       arrays of the answer. */
    answer->request_count = call->request_count;
    answer->requests = copy_to_server(result_context, call->requests,
                                      (Size) call->request_count * sizeof(trsp_request));
    if (answer->requests == NULL)
        report_out_of_memory();
    /* With no requests the engine is skipped, and the answer's arrays other than requests stay
       NULL from the memset. */
    if (call->request_count == 0)
    {
        finish();
        return;
    }

    run_engine_request(&request);
    adopt_answers(result_context, &b.result, call->request_count, answer);
    finish();
}
