/*
 * trsp_wrapper.cpp
 *
 * The engine's two entry points.  Each refills the module-wide rule list
 * from the restriction records, runs one search on a GraphDefinition of
 * its own and hands back the result.  Nothing thrown inside the engine
 * gets past them: allocation failure and interrupts end the call with -1
 * and a constant message, after every engine object has been destroyed.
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
trsp_interrupt_check installedCheck = nullptr;
/* Set before a request and only read while it runs, also by its workers. */
bool exactViaChainsSetting = false;
thread_local const std::atomic<bool> *stopFlag = nullptr;
thread_local bool onWorkerThread = false;
uint64_t memoryLimit = 0;
uint64_t lastRequestMemory = 0;
trsp_input_release inputRelease = nullptr;
void *inputReleaseContext = nullptr;
} // namespace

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
 * function; `search(graph, rules)` runs on what was built and never sees
 * the records. */
template <class Search>
int32_t runSingleRequest(const char **errMsg, const edge *edges, uint32_t edgeCount,
                         const restriction *restricts, int32_t restrictCount, Search search)
{
    const int32_t result = trsp_engine::guarded(errMsg, [&] {
        fillRuleTable(restricts, restrictCount);
        /* The rule list may outlive the request: its buffer counts while
         * this one runs. */
        trsp_engine::HeldCharge rules(ruleTable.capacity() * sizeof(RuleListEntry));
        GraphDefinition graph;
        graph.ensureConstructed(edges, edgeCount);
        const trsp_input_release release = inputRelease;
        inputRelease = nullptr;
        if (release != nullptr)
            release(inputReleaseContext);
        return search(graph, static_cast<const RuleList &>(ruleTable));
    });
    releaseLargeRuleTable();
    return result;
}
} // namespace

namespace trsp_engine
{
ResultAllocator resultAllocator = std::malloc;

void pollInterrupt()
{
    if (stopFlag != nullptr && stopFlag->load(std::memory_order_relaxed))
        throw Interrupted();
    if (onWorkerThread)
        return;
    if (installedCheck != nullptr && installedCheck())
        throw Interrupted();
}

bool exactViaChainsRequested()
{
    return exactViaChainsSetting;
}

void setStopFlag(const std::atomic<bool> *stop, bool onWorker)
{
    stopFlag = stop;
    onWorkerThread = onWorker;
}

uint64_t requestMemoryLimit()
{
    return memoryLimit;
}

void recordRequestMemory(const MemoryBudget &budget)
{
    lastRequestMemory = budget.neededBytes() != 0 ? budget.neededBytes() : budget.peakBytes();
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
} // namespace trsp_engine

extern "C" void trsp_set_interrupt_check(trsp_interrupt_check check)
{
    installedCheck = check;
}

extern "C" void trsp_set_memory_limit(uint64_t bytes)
{
    memoryLimit = bytes;
}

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

extern "C" uint64_t trsp_last_request_memory(void)
{
    return lastRequestMemory;
}

extern "C" void trsp_set_input_release(trsp_input_release release, void *context)
{
    inputRelease = release;
    inputReleaseContext = context;
}

extern "C" void trsp_set_exact_via_chains(bool on)
{
    exactViaChainsSetting = on;
}

extern "C" int32_t trsp_node_wrapper(const edge *edges, uint32_t edge_count,
                                     const restriction *restricts, int32_t restrict_count,
                                     int32_t start_vertex, int32_t end_vertex,
                                     bool /*directed*/, bool /*has_reverse_cost*/,
                                     path_element **path, int32_t *path_count,
                                     const char **err_msg)
{
    return runSingleRequest(err_msg, edges, edge_count, restricts, restrict_count,
                            [&](GraphDefinition &graph, const RuleList &rules) {
                                return graph.my_dijkstra(nullptr, edge_count, start_vertex, end_vertex, path,
                                                         path_count, err_msg, rules);
                            });
}

extern "C" int32_t trsp_edge_wrapper(const edge *edges, uint32_t edge_count,
                                     const restriction *restricts, int32_t restrict_count,
                                     int32_t start_edge, double start_pos,
                                     int32_t end_edge, double end_pos,
                                     bool /*directed*/, bool /*has_reverse_cost*/,
                                     path_element **path, int32_t *path_count,
                                     const char **err_msg)
{
    return runSingleRequest(err_msg, edges, edge_count, restricts, restrict_count,
                            [&](GraphDefinition &graph, const RuleList &rules) {
                                return graph.my_dijkstra(nullptr, edge_count, start_edge, start_pos, end_edge,
                                                         end_pos, path, path_count, err_msg, rules);
                            });
}

extern "C" const char *trsp_status_message(trsp_status status)
{
    switch (status)
    {
    case TRSP_OK:
        return "";
    case TRSP_SOURCE_NOT_FOUND:
        return trsp_engine::kSourceNotFound;
    case TRSP_DESTINATION_NOT_FOUND:
        return trsp_engine::kDestinationNotFound;
    case TRSP_PATH_NOT_FOUND:
        return trsp_engine::kPathNotFound;
    case TRSP_NEGATIVE_CYCLE:
        return trsp_engine::kPredecessorCycle;
    case TRSP_INTERRUPTED:
        return TRSP_INTERRUPTED_MESSAGE;
    case TRSP_MEMORY_LIMIT:
        return TRSP_MEMORY_LIMIT_MESSAGE;
    case TRSP_OUT_OF_MEMORY:
        return trsp_engine::kOutOfMemory;
    case TRSP_UNEXPECTED:
        break;
    }
    return trsp_engine::kUnexpected;
}
