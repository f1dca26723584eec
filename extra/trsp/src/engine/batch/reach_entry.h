/*
 * reach_entry.h
 *
 * The reach on a network that is built already: what trsp_reach runs
 * after its build, and trsp_network_reach on an opened image.
 */
#ifndef TRSP_REACH_ENTRY_H
#define TRSP_REACH_ENTRY_H

#include <cstdint>

#include "graph/graph.h"
#include "rules/rule_table.h"
#include "trsp_boundary.h"

/* The starts answered as trsp_reach describes, inside the request's
 * guarded(). */
trsp_status answerReach(const Graph &graph, const RuleTable &rules, bool dovertex, const trsp_reach_start *starts,
                        int32_t startCount, double maxCost, bool serviceAreas, int32_t threads,
                        trsp_reach_result *result, int32_t *failedStart);

#endif /* TRSP_REACH_ENTRY_H */
