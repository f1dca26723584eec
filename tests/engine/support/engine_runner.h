/*
 * engine_runner.h
 *
 * Runs the engine's entry points on vectors and collects what they hand
 * back, so tests compare plain values.
 */
#ifndef VELMORA_TEST_ENGINE_RUNNER_H
#define VELMORA_TEST_ENGINE_RUNNER_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "trsp_boundary.h"

struct Row
{
    int32_t vertex;
    int32_t edge;
    double cost;
};

bool operator==(const Row &a, const Row &b);
std::ostream &operator<<(std::ostream &out, const Row &row);

struct Outcome
{
    int32_t code = 0;
    std::string message; /* empty on success */
    std::vector<Row> rows;
    double total() const;
};

std::ostream &operator<<(std::ostream &out, const Outcome &outcome);

/* Restriction with `via` listed nearest first; unused slots become -1. */
restriction makeRestriction(int32_t target, double cost, std::vector<int32_t> via = {});

/* Through the older entry points (trsp_node_wrapper, trsp_edge_wrapper):
 * no hooks, no limit. */
Outcome runVertex(const std::vector<edge> &edges, const std::vector<restriction> &restrictions, int32_t start,
                  int32_t end, bool directed = true);

Outcome runEdge(const std::vector<edge> &edges, const std::vector<restriction> &restrictions,
                int32_t startEdge, double startPos, int32_t endEdge, double endPos, bool directed = true);

/* Through trsp_route_vertices and trsp_route_edges under `call`; a failure
 * is code -1 with the status's text, as the older forms give it. */
Outcome runVertex(trsp_call &call, const std::vector<edge> &edges,
                  const std::vector<restriction> &restrictions, int32_t start, int32_t end);

Outcome runEdge(trsp_call &call, const std::vector<edge> &edges, const std::vector<restriction> &restrictions,
                int32_t startEdge, double startPos, int32_t endEdge, double endPos);

/* trsp_route_batch in the older form the tests compare: 0, or -1 with
 * *message the status's text. */
int32_t runBatchCall(trsp_call *call, const edge *edges, uint32_t edgeCount, const restriction *restricts,
                     int32_t restrictCount, bool dovertex, const trsp_request *requests, int32_t requestCount,
                     bool keepRows, int32_t threads, trsp_batch_result *result, int32_t *failedRequest,
                     const char **message);

/* A call with only these fields set. */
trsp_call withMemoryLimit(uint64_t bytes);
trsp_call withExactViaChains(bool on);
trsp_call withInterruptCheck(trsp_interrupt_check check);

/* A successful outcome holding exactly these rows. */
Outcome found(std::vector<Row> rows);
/* A failed outcome with this message. */
Outcome failed(const std::string &message);

bool operator==(const Outcome &a, const Outcome &b);


/* A test-name-safe form of a case description. */
std::string caseName(const char *description);
#endif
