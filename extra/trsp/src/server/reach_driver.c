/*
 * reach_driver.c
 *
 * What can be reached within a budget, inside the calling statement: read
 * the edge and restriction queries once, check every start, run the
 * engine's reach on up to velmora_trsp.max_threads threads, and hand back
 * its rows in server memory.
 */
#include "trsp_server.h"

#include "executor/spi.h"

/* Answers one reach call by handing the engine a request struct that its callbacks share.
   run_reach fills it and opens the network, run_reach_request passes it to the engine and stores
   the result there, and describe_failed_start reads the failed index to word an error. The rows
   are then copied to the caller's memory and the engine's own are freed. */
typedef struct reach_request
{
    const reach_call *call;
    request_network network;
    trsp_reach_result result;
    int32       failed;
} reach_request;

static trsp_status
run_reach_request(trsp_call *call, void *context)
{
    reach_request *r = context;
    const request_network *n = &r->network;

    /* A prepared network replaces the edge and restriction arrays; the other arguments are the
       same either way. */
    if (n->prepared != NULL)
        return trsp_network_reach(call, n->prepared, r->call->dovertex, r->call->starts, r->call->start_count,
                                  r->call->max_cost, r->call->service_areas, velmora_trsp_max_threads,
                                  &r->result, &r->failed);
    return trsp_reach(call, n->edges, (uint32) n->edge_count, n->restricts, n->restrict_count,
                      r->call->dovertex, r->call->starts, r->call->start_count, r->call->max_cost,
                      r->call->service_areas, velmora_trsp_max_threads, &r->result, &r->failed);
}

/* The start that failed, when the failure is not the whole call's. */
static char *
describe_failed_start(void *context)
{
    const reach_request *r = context;
    const trsp_reach_start *s;

    /* A negative index means that no single start is to blame, so no detail is added. */
    if (r->failed < 0)
        return NULL;
    s = &r->call->starts[r->failed];
    if (r->call->dovertex)
        return psprintf("The start at vertex %d.", s->id);
    return psprintf("The start on edge %d at %g.", s->id, s->position);
}

void
run_reach(reach_call *call, reach_answer *answer)
{
    /* Taken before SPI_connect, which switches to a memory context of its own that does not
       outlive the connection. */
    MemoryContext result_context = CurrentMemoryContext;
    reach_request r = {0};
    engine_request request = {run_reach_request, &r, describe_failed_start, NULL, NULL};
    id_check    check;
    int32      *ids;
    int32       i;

    memset(answer, 0, sizeof(*answer));
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "turn_restrict_driving_distance: couldn't open a connection to SPI");

    r.call = call;
    /* Zero would name the first start as the one that failed. */
    r.failed = -1;
    ids = palloc_array(int32, Max(call->start_count, 1));
    for (i = 0; i < call->start_count; i++)
        ids[i] = call->starts[i].id;
    check.ids = ids;
    check.count = call->start_count;
    check.role = ID_START;
    open_request_network(&r.network, call->network_name, call->edges_sql, call->restrict_sql,
                         call->has_reverse_cost, call->dovertex, &check, 1);
    /* The network has been opened by now, so its errors are raised even without starts. The answer
       stays zeroed: no rows and NULL arrays. */
    if (call->start_count == 0)
    {
        finish();
        return;
    }

    run_engine_request(&request);
    answer->rows = copy_to_server(result_context, r.result.rows,
                                  (Size) r.result.row_count * sizeof(trsp_reach_row));
    answer->vertices = copy_to_server(result_context, r.result.vertices,
                                      (Size) r.result.vertex_count * sizeof(trsp_reach_vertex));
    answer->row_count = r.result.row_count;
    answer->vertex_count = r.result.vertex_count;
    trsp_reach_free(&r.result);
    /* Tested only after the engine's result is freed, since raising the error earlier would skip
       that call. */
    if (answer->rows == NULL || answer->vertices == NULL)
        report_out_of_memory();
    finish();
}
