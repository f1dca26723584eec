/*
 * block_cache.h
 *
 * Large blocks kept from one request for the next in the same process.  A
 * request on a big network fills hundreds of MiB of fresh pages, and the
 * kernel zeroes every one of them; the next request on the same network
 * asks for blocks of the same sizes, so a block kept instead of freed is
 * handed out again with its pages still in place.  What the cache holds is
 * bounded (trsp_set_memory_cache): a block that does not fit pushes out the
 * blocks kept longest, and a block larger than the bound is freed, so an
 * idle process holds at most the bound in kept blocks.
 *
 * Kept blocks belong to no request: the allocator charges a block to the
 * running request when it hands it out and refunds it when it comes back.
 * The worker threads of one request allocate concurrently, so every call
 * takes a lock.
 */
#ifndef TRSP_BLOCK_CACHE_H
#define TRSP_BLOCK_CACHE_H

#include <cstddef>

namespace trsp_engine
{

/* The most bytes kept; 0 keeps nothing.  Lowering it frees blocks until
 * the cache holds at most the new bound. */
void setBlockCacheLimit(size_t bytes);
size_t blockCacheLimit();
/* Bytes in kept blocks. */
size_t blockCacheBytes();

/* A kept block of exactly `bytes`, taken out of the cache, or nullptr. */
void *takeCachedBlock(size_t bytes) noexcept;
/* Keeps a block of `bytes` for later; false when it is larger than the
 * bound (the caller then frees it). */
bool keepCachedBlock(void *block, size_t bytes) noexcept;

}  // namespace trsp_engine

#endif /* TRSP_BLOCK_CACHE_H */
