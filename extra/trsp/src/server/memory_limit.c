/*
 * memory_limit.c
 *
 * The setting that bounds the engine memory of one request, and the error
 * a request that passes it raises.
 *
 * velmora_trsp.max_memory bounds the engine memory of one request.  The
 * engine allocates outside the server's memory contexts, so without a bound
 * a huge network or a search that never ends (negative restriction costs
 * around a cycle) could take the machine's memory and bring the kernel's
 * out-of-memory killer onto a backend, which restarts every session.  The
 * default, 8 GB, holds the largest networks the module is measured on (a
 * 34-million-edge grid needs about 4 GB) with room for restrictions, and
 * still ends a runaway search long before a server with a few times that
 * much memory runs out.
 */
#include "trsp_server.h"

#include <limits.h>

#include "fmgr.h"
#include "utils/guc.h"

#define MAX_MEMORY_DEFAULT_KB (8 * 1024 * 1024)
#define MAX_MEMORY_SMALLEST_KB 64

static int  max_memory_kb = MAX_MEMORY_DEFAULT_KB;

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

void
define_memory_limit_setting(void)
{
    DefineCustomIntVariable("velmora_trsp.max_memory",
                            "Most memory the search engine may use for one path request.",
                            "-1 means no limit.",
                            &max_memory_kb,
                            MAX_MEMORY_DEFAULT_KB, -1, MAX_KILOBYTES,
                            PGC_USERSET, GUC_UNIT_KB,
                            check_max_memory, NULL, NULL);
}

uint64
trsp_memory_limit_bytes(void)
{
    return max_memory_kb < 0 ? 0 : (uint64) max_memory_kb * 1024;
}

/* Whole kB, rounded up: "needed" must never read as within the limit. */
static uint64
kilobytes(uint64 bytes)
{
    return (bytes + 1023) / 1024;
}

void
report_memory_limit(void)
{
    ereport(ERROR,
            (errcode(ERRCODE_OUT_OF_MEMORY),
             errmsg("path request needs more memory than velmora_trsp.max_memory (%d kB) allows",
                    max_memory_kb),
             errdetail("The search engine needed " UINT64_FORMAT " kB so far when it stopped.",
                       kilobytes(trsp_last_request_memory())),
             errhint("Raise velmora_trsp.max_memory for this session or role, or query a smaller network. "
                     "Negative restriction costs around a cycle can make a search that grows until it stops here, whatever the limit.")));
}
