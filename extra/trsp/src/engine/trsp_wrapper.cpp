/*
 * trsp_wrapper.cpp
 *
 * The single-route entry points and the request's context.  Each refills
 * the module-wide rule list from the restriction records, runs one search
 * on a GraphDefinition of its own and hands back the result.  Nothing
 * thrown inside the engine gets past them: allocation failure and
 * interrupts end the call with their status, after every engine object
 * has been destroyed.
 */
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "memory/block_cache.h"
#include "graph/GraphDefinition.h"
#include "engine_hooks.h"

RuleList ruleTable;

namespace
{
const trsp_call kNoHooks{};
/* Process-wide, not per thread: the request's workers read it too.  Set
 * before they start and reset after they are joined. */
const trsp_call *requestInForce = &kNoHooks;
thread_local const std::atomic<bool> *stopFlag = nullptr;
thread_local bool onWorkerThread = false;
}  // namespace

void fillRuleList(RuleList &list, const restriction *restricts, int32_t count)
{
    list.clear();
    if (count <= 0)
        return;
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const restriction &r = restricts[i];
        RuleListEntry entry{r.to_cost, 1, {r.target_id}};
        for (int v = 0; v < TRSP_MAX_VIA && r.via[v] >= 0; ++v)
            entry.ids[entry.idCount++] = r.via[v];
        list.push_back(entry);
    }
}

namespace
{
void fillRuleTable(const restriction *restricts, int32_t count)
{
    fillRuleList(ruleTable, restricts, count);
}

/* The rule list stays for the next request while it is small; a large one
 * would sit in an idle backend, outside the bound of the block cache. */
constexpr size_t kKeptRuleListBytes = size_t{1} << 20;

void releaseLargeRuleTable()
{
    if (ruleTable.capacity() * sizeof(RuleListEntry) > kKeptRuleListBytes)
        RuleList().swap(ruleTable);
}

/* One single-route request: the rule list filled from the restrictions and
 * the graph built from the records, which then go to the caller's release
 * function; `search(graph, rules, &errMsg)` runs on what was built, never
 * sees the records, and returns what the searches return (0 or -1 with a
 * k* text). */
template <class Search>
trsp_status runSingleRequest(trsp_call *call, const edge *edges, uint32_t edgeCount,
                             const restriction *restricts, int32_t restrictCount, Search search)
{
    const trsp_status status = trsp_engine::guarded(call, [&] {
        fillRuleTable(restricts, restrictCount);
        /* The rule list may outlive the request: its buffer counts while
         * this one runs. */
        trsp_engine::HeldCharge rules(ruleTable.capacity() * sizeof(RuleListEntry));
        GraphDefinition graph;
        graph.ensureConstructed(edges, edgeCount);
        if (call != nullptr && call->input_release != nullptr)
            call->input_release(call->input_release_context);
        const char *errMsg = nullptr;
        if (search(graph, static_cast<const RuleList &>(ruleTable), &errMsg) >= 0)
            return TRSP_OK;
        return trsp_engine::statusOfMessage(errMsg);
    });
    releaseLargeRuleTable();
    return status;
}

/* The older 0/-1 form of a status. */
int32_t legacyCode(trsp_status status, const char **errMsg)
{
    if (status == TRSP_OK)
        return 0;
    *errMsg = trsp_status_message(status);
    return -1;
}
}  // namespace

namespace trsp_engine
{
ResultAllocator resultAllocator = std::malloc;

void pollInterrupt()
{
    if (stopFlag != nullptr && stopFlag->load(std::memory_order_relaxed))
        throw Interrupted();
    if (onWorkerThread)
        return;
    const trsp_interrupt_check check = requestInForce->interrupt_check;
    if (check != nullptr && check())
        throw Interrupted();
}

bool exactViaChainsRequested()
{
    return requestInForce->exact_via_chains;
}

void setStopFlag(const std::atomic<bool> *stop, bool onWorker)
{
    stopFlag = stop;
    onWorkerThread = onWorker;
}

trsp_u_turns uTurnsRequested()
{
    return requestInForce->u_turns;
}

double uTurnCostRequested()
{
    return requestInForce->u_turn_cost;
}

uint64_t requestMemoryLimit()
{
    return requestInForce->memory_limit;
}

RequestScope::RequestScope(const trsp_call *call) : previous(requestInForce)
{
    requestInForce = call != nullptr ? call : &kNoHooks;
}

RequestScope::~RequestScope()
{
    requestInForce = previous;
}

/* The inline constants have one address in the program, so the searches'
 * texts are told apart by pointer. */
trsp_status statusOfMessage(const char *message)
{
    if (message == kSourceNotFound)
        return TRSP_SOURCE_NOT_FOUND;
    if (message == kDestinationNotFound)
        return TRSP_DESTINATION_NOT_FOUND;
    if (message == kPathNotFound)
        return TRSP_PATH_NOT_FOUND;
    if (message == kPredecessorCycle)
        return TRSP_NEGATIVE_CYCLE;
    if (message == kOutOfMemory)
        return TRSP_OUT_OF_MEMORY;
    return TRSP_UNEXPECTED;
}

/* The result counts at its allocation, while the search's memory is still
 * held; it is the caller's from then on, so it leaves the budget at once. */
void *allocateResult(size_t bytes)
{
    HeldCharge charge(bytes);
    void *block = resultAllocator(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
}  // namespace trsp_engine

extern "C" void trsp_set_memory_cache(uint64_t bytes)
{
    try
    {
        trsp_engine::setBlockCacheLimit(static_cast<size_t>(bytes));
    }
    catch (...)
    {
        /* The lock failed: the bound stays, blocks are freed next time. */
    }
}

extern "C" uint64_t trsp_memory_cache_bytes(void)
{
    try
    {
        return trsp_engine::blockCacheBytes();
    }
    catch (...)
    {
        return 0;
    }
}

extern "C" trsp_status trsp_route_vertices(trsp_call *call, const edge *edges, uint32_t edge_count,
                                           const restriction *restricts, int32_t restrict_count,
                                           int32_t start_vertex, int32_t end_vertex, path_element **path,
                                           int32_t *path_count)
{
    return runSingleRequest(call, edges, edge_count, restricts, restrict_count,
                            [&](GraphDefinition &graph, const RuleList &rules, const char **errMsg) {
                                return graph.my_dijkstra(nullptr, edge_count, start_vertex, end_vertex, path,
                                                         path_count, errMsg, rules);
                            });
}

extern "C" trsp_status trsp_route_edges(trsp_call *call, const edge *edges, uint32_t edge_count,
                                        const restriction *restricts, int32_t restrict_count,
                                        int32_t start_edge, double start_pos, int32_t end_edge,
                                        double end_pos, path_element **path, int32_t *path_count)
{
    return runSingleRequest(call, edges, edge_count, restricts, restrict_count,
                            [&](GraphDefinition &graph, const RuleList &rules, const char **errMsg) {
                                return graph.my_dijkstra(nullptr, edge_count, start_edge, start_pos, end_edge,
                                                         end_pos, path, path_count, errMsg, rules);
                            });
}

extern "C" int32_t trsp_node_wrapper(const edge *edges, uint32_t edge_count, const restriction *restricts,
                                     int32_t restrict_count, int32_t start_vertex, int32_t end_vertex,
                                     bool /*directed*/, bool /*has_reverse_cost*/, path_element **path,
                                     int32_t *path_count, const char **err_msg)
{
    return legacyCode(trsp_route_vertices(nullptr, edges, edge_count, restricts, restrict_count, start_vertex,
                                          end_vertex, path, path_count),
                      err_msg);
}

extern "C" int32_t trsp_edge_wrapper(const edge *edges, uint32_t edge_count, const restriction *restricts,
                                     int32_t restrict_count, int32_t start_edge, double start_pos,
                                     int32_t end_edge, double end_pos, bool /*directed*/,
                                     bool /*has_reverse_cost*/, path_element **path, int32_t *path_count,
                                     const char **err_msg)
{
    return legacyCode(trsp_route_edges(nullptr, edges, edge_count, restricts, restrict_count, start_edge,
                                       start_pos, end_edge, end_pos, path, path_count),
                      err_msg);
}

extern "C" const char *trsp_status_message(trsp_status status)
{
    switch (status)
    {
    case TRSP_OK: return "";
    case TRSP_SOURCE_NOT_FOUND: return trsp_engine::kSourceNotFound;
    case TRSP_DESTINATION_NOT_FOUND: return trsp_engine::kDestinationNotFound;
    case TRSP_PATH_NOT_FOUND: return trsp_engine::kPathNotFound;
    case TRSP_NEGATIVE_CYCLE: return trsp_engine::kPredecessorCycle;
    case TRSP_INTERRUPTED: return TRSP_INTERRUPTED_MESSAGE;
    case TRSP_MEMORY_LIMIT: return TRSP_MEMORY_LIMIT_MESSAGE;
    case TRSP_OUT_OF_MEMORY: return trsp_engine::kOutOfMemory;
    case TRSP_WRITE_FAILED: return "Could not write the prepared network";
    case TRSP_BAD_IMAGE: return "Prepared network is damaged or of another version";
    case TRSP_NEGATIVE_TURN_COST: return "Landmarks need turn costs of 0 or more";
    case TRSP_UNEXPECTED: break;
    }
    return trsp_engine::kUnexpected;
}
