/*
 * settings.c
 *
 * The module's load: its magic block, _PG_init, and every setting with
 * its check and assign hooks.  What a request runs under is built from
 * these by the request runner (engine_call.c) for each engine call.
 */
#include "trsp_server.h"

#include <float.h>
#include <math.h>

#include "fmgr.h"
#include "utils/guc.h"

PG_MODULE_MAGIC;

/*
 * velmora_trsp.max_threads: how many threads one batch call may use.  One
 * by default, so that a backend stays on one core as the server's own
 * sizing (connections, parallel workers) assumes; each thread of the edge
 * form also holds a graph of its own.  At most 64, and never more than the
 * cores the backend may run on, whatever the setting.
 */
int         velmora_trsp_max_threads = 1;

/*
 * velmora_trsp.max_memory (kB, -1 for none) bounds the engine memory of one
 * request.  The engine allocates outside the server's memory contexts, so
 * without a bound a huge network or a search that never ends (negative
 * restriction costs around a cycle) could take the machine's memory and
 * bring the kernel's out-of-memory killer onto a backend, which restarts
 * every session.  The default, 8 GB, holds the largest networks the module
 * is measured on (a 34-million-edge grid needs about 4 GB) with room for
 * restrictions, and still ends a runaway search long before a server with
 * a few times that much memory runs out.
 */
#define MAX_MEMORY_DEFAULT_KB (8 * 1024 * 1024)
#define MAX_MEMORY_SMALLEST_KB 64

int         velmora_trsp_max_memory = MAX_MEMORY_DEFAULT_KB;

/*
 * velmora_trsp.memory_cache (kB): how much of the engine's large blocks a
 * backend keeps between path requests.  A request on a large network
 * faults in and zeroes a fresh page for every byte it uses, which can cost
 * as much as the search; blocks kept from the last request are reused with
 * their pages in place.  Kept blocks stay in the backend while it is idle,
 * so the bound is what an idle backend may hold above its level before its
 * first request.  The default, 128 MB, keeps the large blocks of a request
 * on a network of about a million edges; larger networks need it raised
 * for the sessions that query them (a 34-million-edge grid uses about
 * 4 GB), and 0 frees everything at the end of each request.
 */
#define MEMORY_CACHE_DEFAULT_KB (128 * 1024)

int         velmora_trsp_memory_cache = MEMORY_CACHE_DEFAULT_KB;

/*
 * velmora_trsp.exact_via_chains: whether a request searches exactly through
 * restrictions with two or more via edges.
 */
bool        velmora_trsp_exact_via_chains = false;

/*
 * velmora_trsp.u_turns: where a route may turn back onto the edge it just
 * travelled.  "never" is the rule of the route functions as they were
 * first published, and stays the default; "dead_ends" lets a route turn
 * round where it could not go on otherwise (the end of a street, the far
 * side of a closed barrier, a one-way dead end); "everywhere" anywhere.
 * velmora_trsp.u_turn_cost is the extra cost of such a step, on top of the
 * edge's own cost and any restriction costs.  It is 0 or more: a negative
 * price would make turning back and forth a way to lower a route's cost.
 */
int         velmora_trsp_u_turns = TRSP_U_TURNS_NEVER;
double      velmora_trsp_u_turn_cost = 0.0;

/*
 * velmora_trsp.prepared_memory (kB): the most that all prepared networks
 * of this server may take together, in every database; preparing or
 * refreshing past it fails.  Superusers set it (per session, or for the
 * server in postgresql.conf): ordinary roles must not be able to lift the
 * bound that keeps them from filling the data directory and memory.
 * velmora_trsp.landmarks: whether a route between two vertices on a
 * prepared network searches with its landmarks (the same total cost; the
 * rows may differ from the plain search's between routes of equal cost).
 */
#define PREPARED_MEMORY_DEFAULT_KB (1024 * 1024)

int         velmora_trsp_prepared_memory = PREPARED_MEMORY_DEFAULT_KB;
bool        velmora_trsp_landmarks = true;

static const struct config_enum_entry u_turn_options[] = {
    {"never", TRSP_U_TURNS_NEVER, false},
    {"dead_ends", TRSP_U_TURNS_DEAD_ENDS, false},
    {"everywhere", TRSP_U_TURNS_EVERYWHERE, false},
    {NULL, 0, false}
};

/* The range check lets NaN through, which no cost may be. */
static bool
check_u_turn_cost(double *newval, void **extra, GucSource source)
{
    (void) extra;
    (void) source;
    if (!isnan(*newval))
        return true;
    GUC_check_errdetail("velmora_trsp.u_turn_cost must be a number, 0 or more.");
    return false;
}

static bool
check_max_memory(int *newval, void **extra, GucSource source)
{
    (void) extra;
    (void) source;
    if (*newval == -1 || *newval >= MAX_MEMORY_SMALLEST_KB)
        return true;
    GUC_check_errdetail("velmora_trsp.max_memory must be -1 (no limit) or at least %d kB.",
                        MAX_MEMORY_SMALLEST_KB);
    return false;
}

/* The cache outlives requests, so its bound goes to the engine when it
 * changes, not with each request. */
static void
assign_memory_cache(int newval, void *extra)
{
    (void) extra;
    trsp_set_memory_cache((uint64) newval * 1024);
}

uint64
velmora_trsp_max_memory_bytes(void)
{
    return velmora_trsp_max_memory < 0 ? 0 : (uint64) velmora_trsp_max_memory * 1024;
}

extern PGDLLEXPORT void _PG_init(void);

void
_PG_init(void)
{
    DefineCustomIntVariable("velmora_trsp.max_threads",
                            "Threads one batch call of velmora_trsp may use for its searches.",
                            "Never more than the cores the server process may run on.",
                            &velmora_trsp_max_threads,
                            1, 1, 64,
                            PGC_USERSET, 0,
                            NULL, NULL, NULL);
    DefineCustomIntVariable("velmora_trsp.max_memory",
                            "Most memory the search engine may use for one path request.",
                            "-1 means no limit.",
                            &velmora_trsp_max_memory,
                            MAX_MEMORY_DEFAULT_KB, -1, MAX_KILOBYTES,
                            PGC_USERSET, GUC_UNIT_KB,
                            check_max_memory, NULL, NULL);
    DefineCustomIntVariable("velmora_trsp.memory_cache",
                            "Memory the search engine keeps between path requests for the next one to reuse.",
                            "0 frees all engine memory at the end of each request.",
                            &velmora_trsp_memory_cache,
                            MEMORY_CACHE_DEFAULT_KB, 0, MAX_KILOBYTES,
                            PGC_USERSET, GUC_UNIT_KB,
                            NULL, assign_memory_cache, NULL);
    DefineCustomBoolVariable("velmora_trsp.exact_via_chains",
                             "Finds routes of least total through restrictions with two or more via edges.",
                             "Off, the search keeps one best way onto each edge and direction, which can "
                             "miss the cheapest route through such restrictions, or every route.",
                             &velmora_trsp_exact_via_chains,
                             false,
                             PGC_USERSET,
                             0,
                             NULL, NULL, NULL);
    DefineCustomEnumVariable("velmora_trsp.u_turns",
                             "Where a route may turn back onto the edge it just travelled.",
                             "never, dead_ends (only where it could not go on otherwise) or everywhere.",
                             &velmora_trsp_u_turns,
                             TRSP_U_TURNS_NEVER,
                             u_turn_options,
                             PGC_USERSET, 0,
                             NULL, NULL, NULL);
    DefineCustomRealVariable("velmora_trsp.u_turn_cost",
                             "Extra cost of turning back onto the edge just travelled.",
                             "Added to the edge's own cost and any restriction costs of that step.",
                             &velmora_trsp_u_turn_cost,
                             0.0, 0.0, DBL_MAX,
                             PGC_USERSET, 0,
                             check_u_turn_cost, NULL, NULL);
    DefineCustomIntVariable("velmora_trsp.prepared_memory",
                            "Most memory all prepared networks of this server may take together.",
                            "Preparing or refreshing a network past it fails.",
                            &velmora_trsp_prepared_memory,
                            PREPARED_MEMORY_DEFAULT_KB, 0, MAX_KILOBYTES,
                            PGC_SUSET, GUC_UNIT_KB,
                            NULL, NULL, NULL);
    DefineCustomBoolVariable("velmora_trsp.landmarks",
                             "Routes between two vertices on a prepared network search with its landmarks.",
                             "The same total cost as the plain search; the rows may differ between "
                             "routes of equal cost.",
                             &velmora_trsp_landmarks,
                             true,
                             PGC_USERSET,
                             0,
                             NULL, NULL, NULL);
    MarkGUCPrefixReserved("velmora_trsp");
}
