/*
 * settings.c
 *
 * The module's settings, defined when the library is loaded.
 */
#include "trsp_server.h"

#include "utils/guc.h"

/*
 * velmora_trsp.max_threads: how many threads one batch call may use.  One
 * by default, so that a backend stays on one core as the server's own
 * sizing (connections, parallel workers) assumes; each thread of the edge
 * form also holds a graph of its own.  At most 64, and never more than the
 * cores the backend may run on, whatever the setting.
 */
int         velmora_max_threads = 1;

extern PGDLLEXPORT void _PG_init(void);

void
_PG_init(void)
{
    DefineCustomIntVariable("velmora_trsp.max_threads",
                            "Threads one batch call of velmora_trsp may use for its searches.",
                            "Never more than the cores the server process may run on.",
                            &velmora_max_threads,
                            1, 1, 64,
                            PGC_USERSET, 0,
                            NULL, NULL, NULL);
    define_memory_limit_setting();
    define_memory_cache_setting();
    define_exact_via_chains_setting();
    MarkGUCPrefixReserved("velmora_trsp");
}
