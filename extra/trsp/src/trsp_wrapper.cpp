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

#include "GraphDefinition.h"
#include "engine_hooks.h"

RuleList ruleTable;

namespace
{
const char *const kOutOfMemory = "Out of memory";
const char *const kInterrupted = TRSP_INTERRUPTED_MESSAGE;
const char *const kUnexpected = "Unexpected failure in the search engine";

trsp_interrupt_check installedCheck = nullptr;
bool exactViaChainsSetting = false;

void fillRuleTable(const restriction *restricts, int32_t count)
{
    ruleTable.clear();
    if (count <= 0)
        return;
    ruleTable.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const restriction &r = restricts[i];
        RuleListEntry entry{r.to_cost, 1, {r.target_id}};
        for (int v = 0; v < TRSP_MAX_VIA && r.via[v] >= 0; ++v)
            entry.ids[entry.idCount++] = r.via[v];
        ruleTable.push_back(entry);
    }
}

/* Runs `body` and turns anything thrown into -1 with a message. */
template <class Body>
int32_t guarded(const char **errMsg, Body body)
{
    try
    {
        return body();
    }
    catch (const trsp_engine::Interrupted &)
    {
        *errMsg = kInterrupted;
    }
    catch (const std::bad_alloc &)
    {
        *errMsg = kOutOfMemory;
    }
    catch (const std::length_error &)
    {
        *errMsg = kOutOfMemory;
    }
    catch (...)
    {
        *errMsg = kUnexpected;
    }
    return -1;
}
} // namespace

namespace trsp_engine
{
ResultAllocator resultAllocator = std::malloc;

void pollInterrupt()
{
    if (installedCheck != nullptr && installedCheck())
        throw Interrupted();
}

bool exactViaChainsRequested()
{
    return exactViaChainsSetting;
}

void *allocateResult(size_t bytes)
{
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
    return guarded(err_msg, [&] {
        fillRuleTable(restricts, restrict_count);
        GraphDefinition graph;
        return graph.my_dijkstra(edges, edge_count, start_vertex, end_vertex,
                                 path, path_count, err_msg, ruleTable);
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
    return guarded(err_msg, [&] {
        fillRuleTable(restricts, restrict_count);
        GraphDefinition graph;
        return graph.my_dijkstra(edges, edge_count, start_edge, start_pos, end_edge, end_pos,
                                 path, path_count, err_msg, ruleTable);
    });
}
