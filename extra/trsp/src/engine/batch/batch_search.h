/*
 * batch_search.h
 *
 * The batch on a network that is built already: what trsp_route_batch
 * runs after its build, and trsp_network_route_batch on an opened image.
 */
#ifndef TRSP_BATCH_SEARCH_H
#define TRSP_BATCH_SEARCH_H

#include <cstdint>

#include "graph/graph.h"
#include "rules/rule_table.h"
#include "search/landmarks.h"
#include "trsp_boundary.h"

/* The requests answered as trsp_route_batch describes, inside the
 * request's guarded(); with landmarks, a group of one start and one
 * target vertex is searched towards it. */
trsp_status answerBatch(const Graph &graph, const RuleTable &rules, bool dovertex, const trsp_request *requests,
                        int32_t requestCount, bool keepRows, int32_t threads, trsp_batch_result *result,
                        int32_t *failedRequest, LandmarkView landmarks = LandmarkView());

#endif /* TRSP_BATCH_SEARCH_H */
