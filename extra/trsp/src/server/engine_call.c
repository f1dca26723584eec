/*
 * engine_call.c
 *
 * The request runner that the single and batch drivers share: it hands
 * the engine the session's settings in one trsp_call, runs the request
 * again after an interrupt the server could service, turns each failure
 * status into the error a caller sees, and moves the engine's malloc'd
 * answers into server memory.
 */
#include "trsp_server.h"

#include <string.h>

#include "miscadmin.h"

void
report_out_of_memory(void)
{
    ereport(ERROR,
            (errcode(ERRCODE_OUT_OF_MEMORY),
             errmsg("Out of memory")));
}

void
check_span_of_ids(int32 smallest, int32 largest)
{
    if ((int64) largest - smallest > PG_INT32_MAX)
        ereport(ERROR,
                (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                 errmsg("Error, vertex ids from %d to %d span more than %d",
                        smallest, largest, PG_INT32_MAX),
                 errdetail("The vertex ids of one request may differ by at most %d.",
                           PG_INT32_MAX)));
}

void
check_vertex_span(const edge *edges, int32 edge_count)
{
    int32       smallest = PG_INT32_MAX;
    int32       largest = PG_INT32_MIN;
    int32       i;

    for (i = 0; i < edge_count; i++)
    {
        smallest = Min(smallest, Min(edges[i].source, edges[i].target));
        largest = Max(largest, Max(edges[i].source, edges[i].target));
    }
    check_span_of_ids(smallest, largest);
}

void *
copy_to_server(MemoryContext target, const void *engine_array, Size bytes)
{
    void       *copy = MemoryContextAllocExtended(target, Max(bytes, 1),
                                                  MCXT_ALLOC_HUGE | MCXT_ALLOC_NO_OOM);

    if (copy != NULL && bytes > 0)
        memcpy(copy, engine_array, bytes);
    return copy;
}

/* The engine polls this; it must neither raise nor service the interrupt. */
static bool
interrupt_pending(void)
{
    return InterruptPending;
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
static bool
rerun_after_interrupt(void)
{
    if (!INTERRUPTS_CAN_BE_PROCESSED())
        return false;
    CHECK_FOR_INTERRUPTS();
    return true;
}

/* Whole kB, rounded up: "needed" must never read as within the limit. */
static uint64
kilobytes(uint64 bytes)
{
    return (bytes + 1023) / 1024;
}

static void
report_memory_limit(uint64 needed_bytes)
{
    ereport(ERROR,
            (errcode(ERRCODE_OUT_OF_MEMORY),
             errmsg("path request needs more memory than velmora_trsp.max_memory (%d kB) allows",
                    velmora_trsp_max_memory),
             errdetail("The search engine needed " UINT64_FORMAT " kB so far when it stopped.",
                       kilobytes(needed_bytes)),
             errhint("Raise velmora_trsp.max_memory for this session or role, or query a smaller network. "
                     "Negative restriction costs around a cycle can make a search that grows until it stops here, whatever the limit.")));
}

void
run_engine_request(const engine_request *request)
{
    trsp_call   call;
    trsp_status status;
    char       *detail;

    for (;;)
    {
        memset(&call, 0, sizeof(call));
        call.interrupt_check = interrupt_pending;
        call.memory_limit = velmora_trsp_max_memory_bytes();
        call.exact_via_chains = velmora_trsp_exact_via_chains;
        call.u_turns = (trsp_u_turns) velmora_trsp_u_turns;
        call.u_turn_cost = velmora_trsp_u_turn_cost;
        call.use_landmarks = velmora_trsp_landmarks;
        call.input_release = request->input_release;
        call.input_release_context = request->input_release_context;
        status = request->run(&call, request->context);
        if (status != TRSP_INTERRUPTED || !rerun_after_interrupt())
            break;
    }
    if (status == TRSP_OK)
        return;
    if (status == TRSP_MEMORY_LIMIT)
        report_memory_limit(call.peak_memory);
    detail = request->describe_failure != NULL ? request->describe_failure(request->context) : NULL;
    ereport(ERROR,
            (errcode(ENGINE_FAILURE_SQLSTATE),
             errmsg("Error computing path: %s", trsp_status_message(status)),
             detail != NULL ? errdetail("%s", detail) : 0));
}
