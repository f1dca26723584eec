/*
 * engine_hooks.h
 *
 * Engine-internal services: the request in force (its context installed
 * by the entry point), interrupt polling, the memory limit and the
 * allocator of result arrays.  Not part of the boundary.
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

/* The search's failure messages.  Each is one inline array, so it has one
 * address in the program and statusOfMessage tells them apart by pointer
 * (a pointer constant to a literal would not do: a build without merged
 * constants gives each object its own copy of the literal). */
inline constexpr char kSourceNotFound[] = "Source Not Found";
inline constexpr char kDestinationNotFound[] = "Destination Not Found";
inline constexpr char kPathNotFound[] = "Path Not Found";
inline constexpr char kPredecessorCycle[] = "Path contains a negative cost cycle";

/* Thrown by pollInterrupt when the request's check reports an interrupt;
 * the entry points catch it after every engine object has unwound. */
struct Interrupted
{
};

/* Throws Interrupted when the stop flag of a running worker pool is set or,
 * on the thread that runs the request (never on a worker), when the
 * request's interrupt check reports an interrupt. */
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
using ResultAllocator = void *(*) (size_t);
extern ResultAllocator resultAllocator;

/* Allocates a result array of `count` elements or throws std::bad_alloc. */
void *allocateResult(size_t bytes);

/* The request's exact_via_chains: search exactly through rules with two
 * or more via edges.  Read on worker threads too. */
bool exactViaChainsRequested();

/* The request's u-turn rule and its cost. */
trsp_u_turns uTurnsRequested();
double uTurnCostRequested();

inline constexpr char kOutOfMemory[] = "Out of memory";
inline constexpr char kUnexpected[] = "Unexpected failure in the search engine";

/* The request's memory_limit in bytes; 0 for none. */
uint64_t requestMemoryLimit();

/*
 * Makes `call` the request in force for this object's lifetime: every hook
 * above reads it, on the request's worker threads too, and none of it
 * outlives the request.  NULL installs the defaults (no hooks, no limit).
 * Each entry point creates one, through guarded().
 */
class RequestScope
{
public:
    explicit RequestScope(const trsp_call *call);
    ~RequestScope();
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

private:
    const trsp_call *previous;
};

/* The status of a failure a search reports by one of the k* texts above;
 * TRSP_UNEXPECTED for any other pointer. */
trsp_status statusOfMessage(const char *message);

/* Runs `body` (which returns a trsp_status) and turns anything it throws
 * into the status of that failure. */
template <class Body>
trsp_status runGuarded(Body &body)
{
    try
    {
        return body();
    }
    catch (const Interrupted &)
    {
        return TRSP_INTERRUPTED;
    }
    catch (const MemoryLimitReached &)
    {
        return TRSP_MEMORY_LIMIT;
    }
    catch (const std::bad_alloc &)
    {
        return TRSP_OUT_OF_MEMORY;
    }
    catch (const std::length_error &)
    {
        return TRSP_OUT_OF_MEMORY;
    }
    catch (...)
    {
        return TRSP_UNEXPECTED;
    }
}

/* Runs `body` as one request under `call` (NULL: the defaults): its
 * context installed, every allocation of its threads charged to one
 * budget, anything it throws turned into a status, and what it needed
 * stored in call->peak_memory.  What every entry point does before
 * returning to C. */
template <class Body>
trsp_status guarded(trsp_call *call, Body body)
{
    RequestScope scope(call);
    MemoryBudget budget(static_cast<size_t>(requestMemoryLimit()));
    trsp_status status;
    {
        ActiveBudget active(budget);
        status = runGuarded(body);
    }
    /* Whatever the way out, every charge has been refunded by now. */
    assert(budget.heldBytes() == 0);
    if (call != nullptr)
        call->peak_memory = budget.neededBytes() != 0 ? budget.neededBytes() : budget.peakBytes();
    return status;
}

}  // namespace trsp_engine

#endif /* TRSP_ENGINE_HOOKS_H */
