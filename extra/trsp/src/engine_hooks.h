/*
 * engine_hooks.h
 *
 * Engine-internal services: interrupt polling and the allocator of result
 * arrays.  Not part of the boundary.
 */
#ifndef TRSP_ENGINE_HOOKS_H
#define TRSP_ENGINE_HOOKS_H

#include <atomic>
#include <cstddef>

#include <cstdint>
#include <new>
#include <stdexcept>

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

/* Runs `body` and turns anything it throws into -1 with a constant message
 * in *errMsg: what every entry point does before returning to C. */
template <class Body>
int32_t guarded(const char **errMsg, Body body)
{
    try
    {
        return body();
    }
    catch (const Interrupted &)
    {
        *errMsg = TRSP_INTERRUPTED_MESSAGE;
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

} // namespace trsp_engine

#endif /* TRSP_ENGINE_HOOKS_H */
