/*
 * via_chain_setting.c
 *
 * The setting velmora_trsp.exact_via_chains: whether a request searches
 * exactly through restrictions with two or more via edges.  The driver
 * hands its value to the engine before every request.
 */
#include "trsp_server.h"

#include "utils/guc.h"

bool        trsp_exact_via_chains = false;

void
define_exact_via_chains_setting(void)
{
    DefineCustomBoolVariable("velmora_trsp.exact_via_chains",
                             "Finds routes of least total through restrictions with two or more via edges.",
                             "Off, the search keeps one best way onto each edge and direction, which can "
                             "miss the cheapest route through such restrictions, or every route.",
                             &trsp_exact_via_chains,
                             false,
                             PGC_USERSET,
                             0,
                             NULL, NULL, NULL);
}
