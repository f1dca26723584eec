/*
 * engine_hooks.h
 *
 * Engine-internal services: interrupt polling and the allocator of result
 * arrays.  Not part of the boundary.
 */
#ifndef TRSP_ENGINE_HOOKS_H
#define TRSP_ENGINE_HOOKS_H

#include <atomic>
#include <cassert>
#include <cstddef>

#include <cstdint>
#include <new>
#include <stdexcept>

#include "memory/memory_budget.h"
#include "trsp_boundary.h"

namespace trsp_engine
{

/* The search's failure messages. */
inline const char *const kSourceNotFound = "Source Not Found";
inline const char *const kDestinationNotFound = "Destination Not Found";
inline const char *const kPathNotFound = "Path Not Found";
inline const char *const kPredecessorCycle = "Path contains a negative cost cycle";

/* Thrown by pollInterrupt when the installed check reports an interrupt;
 * the entry points catch it after every engine object has unwound. */
struct Interrupted
{
};

/* Throws Interrupted when the stop flag of a running worker pool is set or,
 * on the thread that owns the installed interrupt check, when the check
 * reports an interrupt.  Worker threads never call the check. */
void pollInterrupt();

/* When the engine renumbers nodes and edges for locality: when the input
 * rows are not in a local order already (the default), always or never.
 * Results are the same either way; tests choose to cover both. */
enum class LocalityPolicy
{
    WhenScattered,
    Always,
    Never
};
extern LocalityPolicy localityPolicy;

/* Installs (or with nullptr removes) this thread's worker pool stop flag;
 * onWorker marks a worker thread. */
void setStopFlag(const std::atomic<bool> *stop, bool onWorker);

/* How often the loops poll: once per this many queue pops or stored edges. */
constexpr unsigned kPollStride = 4096;

/* Allocates result arrays, which the caller releases with free().  It is
 * malloc; tests swap it to make the allocation fail. */
using ResultAllocator = void *(*)(size_t);
extern ResultAllocator resultAllocator;

/* Allocates a result array of `count` elements or throws std::bad_alloc. */
void *allocateResult(size_t bytes);

/* The setting trsp_set_exact_via_chains() installed: search exactly
 * through rules with two or more via edges. */
bool exactViaChainsRequested();

inline const char *const kOutOfMemory = "Out of memory";
inline const char *const kUnexpected = "Unexpected failure in the search engine";

/* The memory limit of a request (trsp_set_memory_limit), and the record of
 * what the last request needed (trsp_last_request_memory). */
uint64_t requestMemoryLimit();
void recordRequestMemory(const MemoryBudget &budget);

/* Runs `body` and turns anything it throws into -1 with a constant message
 * in *errMsg. */
template <class Body>
int32_t runGuarded(const char **errMsg, Body &body)
{
    try
    {
        return body();
    }
    catch (const Interrupted &)
    {
        *errMsg = TRSP_INTERRUPTED_MESSAGE;
    }
    catch (const MemoryLimitReached &)
    {
        *errMsg = TRSP_MEMORY_LIMIT_MESSAGE;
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

/* Runs `body` as one request under the memory limit, every allocation of
 * its threads charged to one budget, and turns anything it throws into -1
 * with a constant message in *errMsg: what every entry point does before
 * returning to C. */
template <class Body>
int32_t guarded(const char **errMsg, Body body)
{
    MemoryBudget budget(static_cast<size_t>(requestMemoryLimit()));
    int32_t result;
    {
        ActiveBudget active(budget);
        result = runGuarded(errMsg, body);
    }
    /* Whatever the way out, every charge has been refunded by now. */
    assert(budget.heldBytes() == 0);
    recordRequestMemory(budget);
    return result;
}

} // namespace trsp_engine

#endif /* TRSP_ENGINE_HOOKS_H */
