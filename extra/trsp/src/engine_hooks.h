/*
 * engine_hooks.h
 *
 * Engine-internal services: interrupt polling and the allocator of result
 * arrays.  Not part of the boundary.
 */
#ifndef TRSP_ENGINE_HOOKS_H
#define TRSP_ENGINE_HOOKS_H

#include <cstddef>

namespace trsp_engine
{

/* The search's failure messages. */
inline const char *const kSourceNotFound = "Source Not Found";
inline const char *const kDestinationNotFound = "Destination Not Found";
inline const char *const kPathNotFound = "Path Not Found";

/* Thrown by pollInterrupt when the installed check reports an interrupt;
 * the entry points catch it after every engine object has unwound. */
struct Interrupted
{
};

/* Asks the installed interrupt check, if any; throws Interrupted. */
void pollInterrupt();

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

} // namespace trsp_engine

#endif /* TRSP_ENGINE_HOOKS_H */
