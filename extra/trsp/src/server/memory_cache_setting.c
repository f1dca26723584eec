/*
 * memory_cache_setting.c
 *
 * velmora_trsp.memory_cache: how much of the engine's large blocks a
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
#include "trsp_server.h"

#include "utils/guc.h"

#define MEMORY_CACHE_DEFAULT_KB (128 * 1024)

static int  memory_cache_kb = MEMORY_CACHE_DEFAULT_KB;

static void
assign_memory_cache(int newval, void *extra)
{
    (void) extra;
    trsp_set_memory_cache((uint64) newval * 1024);
}

void
define_memory_cache_setting(void)
{
    DefineCustomIntVariable("velmora_trsp.memory_cache",
                            "Memory the search engine keeps between path requests for the next one to reuse.",
                            "0 frees all engine memory at the end of each request.",
                            &memory_cache_kb,
                            MEMORY_CACHE_DEFAULT_KB, 0, MAX_KILOBYTES,
                            PGC_USERSET, GUC_UNIT_KB,
                            NULL, assign_memory_cache, NULL);
}
