/*
 * Takes the place of the C allocation functions and hands each call on to glibc's internal entry
 * points, adjusting a running total on the way. The wrappers and MemoryProbe share one set of
 * file-level variables: the constructor zeroes the totals before it switches counting on, the
 * wrappers move live and raise peak, and the destructor switches counting off but leaves the
 * totals standing. Probes must therefore not overlap, since opening a second one resets the totals
 * of the first.
 */
#include "memory_probe.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void __libc_free(void *block);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset);
int __munmap(void *address, size_t length);
}

namespace
{

bool counting = false;
long long live = 0;
long long peak = 0;

inline void note_added(void *block)
{
    if (counting && block)
    {
        live += static_cast<long long>(malloc_usable_size(block));
        if (live > peak)
            peak = live;
    }
}

// The size has to be read while the block still exists, so free() calls this ahead of __libc_free.
// A block older than the probe is subtracted too, so live can fall below zero.
inline void note_removed(void *block)
{
    if (counting && block)
        live -= static_cast<long long>(malloc_usable_size(block));
}

// A power of two has a single bit set: 64 & 63 is 0 and passes, 48 & 47 is 32 and is refused.
inline bool valid_alignment(size_t alignment)
{
    return alignment >= sizeof(void *) && (alignment & (alignment - 1)) == 0;
}

}  // namespace

MemoryProbe::MemoryProbe()
{
    live = 0;
    peak = 0;
    counting = true;
}

MemoryProbe::~MemoryProbe()
{
    counting = false;
}

long long MemoryProbe::peak_bytes() const
{
    return peak;
}

long long MemoryProbe::live_bytes() const
{
    return live;
}

/* The replacements: glibc's allocator with the counting around it. */
extern "C" {

void *malloc(size_t size)
{
    void *block = __libc_malloc(size);
    note_added(block);
    return block;
}

void free(void *block)
{
    note_removed(block);
    __libc_free(block);
}

void *calloc(size_t count, size_t size)
{
    void *block = __libc_calloc(count, size);
    note_added(block);
    return block;
}

void *realloc(void *block, size_t size)
{
    // Read first, because __libc_realloc may release the old block. If it fails for a nonzero size
    // the old block survives, and live stays as it was.
    size_t before = (counting && block) ? malloc_usable_size(block) : 0;
    void *moved = __libc_realloc(block, size);
    if (counting)
    {
        if (moved)
        {
            live -= static_cast<long long>(before);
            note_added(moved);
        }
        else if (size == 0 && block)
        {
            live -= static_cast<long long>(before); /* realloc(p, 0) freed p */
        }
    }
    return moved;
}

void *memalign(size_t alignment, size_t size)
{
    // aligned_alloc, posix_memalign and valloc all come through here, so they must not count the
    // block again.
    void *block = __libc_memalign(alignment, size);
    note_added(block);
    return block;
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    if (!valid_alignment(alignment))
        return EINVAL;
    void *block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void *valloc(size_t size)
{
    return memalign(4096, size);
}

/* The engine maps its large blocks itself; glibc's allocator maps through
 * its internal entry points, so nothing is counted twice. */
void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    void *mapped = __mmap(address, length, protection, flags, fd, offset);
    if (counting && mapped != MAP_FAILED && (flags & MAP_ANONYMOUS))
    {
        live += static_cast<long long>(length);
        if (live > peak)
            peak = live;
    }
    return mapped;
}

int munmap(void *address, size_t length)
{
    const int result = __munmap(address, length);
    if (counting && result == 0)
        live -= static_cast<long long>(length);
    return result;
}

}  // extern "C"
