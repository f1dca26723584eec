/*
 * large_allocation.h
 *
 * Storage for the engine's large arrays.  Arrays of several MiB are aligned
 * to 2 MiB.  Those the search reads at random (its state records and the
 * successor lists, FlatArray) are offered to the kernel for transparent
 * huge pages: on a network of millions of edges most of their accesses
 * would otherwise miss the TLB, and a warm 34-million-edge search runs
 * about a fifth faster with them.  But a fresh huge page can be dear: on a
 * virtual machine whose host takes freed memory back, a process's first
 * huge pages were measured at 0.5 - 0.9 GB/s against 3.3 GB/s for small
 * pages.  So the arrays the build writes in order and the search barely
 * reads keep small pages, and so do blocks too large for the block cache,
 * which serve one search only.  Where the kernel declines, nothing
 * changes.
 *
 * Every engine allocation comes through here, so this is also where it is
 * charged to the running request's memory budget, and where large blocks
 * go to and come from the block cache (block_cache.h).
 */
#ifndef TRSP_LARGE_ALLOCATION_H
#define TRSP_LARGE_ALLOCATION_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "memory/block_cache.h"
#include "memory/memory_budget.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace trsp_engine
{

constexpr size_t kHugePageSize = size_t{2} << 20;
constexpr size_t kLargeArrayBytes = size_t{4} << 20;

/* Large blocks come in whole huge pages, which also lets the block cache
 * match a request's blocks by size from one call to the next. */
inline size_t largeBlockBytes(size_t bytes)
{
    return (bytes + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

/* A large block is a mapping of its own, so that freeing it gives its
 * pages back to the kernel at once.  From the C++ allocator, glibc serves
 * blocks below its moving mmap threshold (up to 32 MiB) from its heap and
 * keeps their pages once they are freed, which left an idle backend
 * holding hundreds of MiB after a large request. */
inline void *mapLargeBlock(size_t blockBytes)
{
#ifdef __linux__
    /* One huge page more than asked, trimmed to a 2 MiB aligned block. */
    const size_t span = blockBytes + kHugePageSize;
    void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t first = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (first + kHugePageSize - 1) & ~(uintptr_t{kHugePageSize} - 1);
    const size_t head = start - first;
    if (head != 0)
        munmap(mapped, head);
    if (span - head > blockBytes)
        munmap(reinterpret_cast<void *>(start + blockBytes), span - head - blockBytes);
    return reinterpret_cast<void *>(start);
#else
    return ::operator new (blockBytes, std::align_val_t{kHugePageSize});
#endif
}

inline void freeLargeBlock(void *block, size_t blockBytes) noexcept
{
#ifdef __linux__
    munmap(block, blockBytes);
#else
    (void) blockBytes;
    ::operator delete (block, std::align_val_t{kHugePageSize});
#endif
}

inline void *allocateUncharged(size_t bytes, bool hugePages)
{
    if (bytes < kLargeArrayBytes)
        return ::operator new(bytes);
    const size_t blockBytes = largeBlockBytes(bytes);
    if (void *kept = takeCachedBlock(blockBytes))
        return kept;
    void *block = mapLargeBlock(blockBytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    /* Only a block the cache can keep gets huge pages: their price is paid
     * once for many searches then, while a block used by one search pays
     * more for fresh huge pages than they save it.  Not the tail past
     * `bytes`: a huge page there would be faulted in whole for the few
     * bytes the array uses of it. */
    if (hugePages && blockBytes <= blockCacheLimit())
        madvise(block, bytes & ~(kHugePageSize - 1), MADV_HUGEPAGE);
#endif
    return block;
}

/* hugePages: the array is read at random by the search. */
inline void *allocateLarge(size_t bytes, bool hugePages = false)
{
    chargeRequest(bytes);
    try
    {
        return allocateUncharged(bytes, hugePages);
    }
    catch (...)
    {
        refundRequest(bytes);
        throw;
    }
}

inline void releaseLarge(void *block, size_t bytes) noexcept
{
    refundRequest(bytes);
    if (bytes < kLargeArrayBytes)
        ::operator delete(block);
    else if (!keepCachedBlock(block, largeBlockBytes(bytes)))
        freeLargeBlock(block, largeBlockBytes(bytes));
}

/* For every std::vector of the engine, small ones too: they all count. */
template <class T>
struct LargeAllocator
{
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U> &) noexcept
    {
    }
    T *allocate(size_t n) { return static_cast<T *>(allocateLarge(n * sizeof(T))); }
    void deallocate(T *block, size_t n) noexcept { releaseLarge(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U> &) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const LargeAllocator<U> &) const noexcept
    {
        return false;
    }
};

template <class T>
using EngineVector = std::vector<T, LargeAllocator<T>>;

}  // namespace trsp_engine

#endif /* TRSP_LARGE_ALLOCATION_H */
