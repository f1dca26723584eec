/*
 * memory_probe.h
 *
 * Peak heap use of one piece of work.  The benchmark binary replaces the
 * C allocator's entry points (malloc, free, calloc, realloc and the
 * aligned forms, and mmap and munmap for the blocks the engine maps
 * itself) with thin wrappers around glibc's own, so every block, whether
 * it comes from operator new, a standard container, a direct malloc or a
 * mapping, is seen with its usable size.  Counting is on only while a
 * probe is open and costs nothing otherwise.  Single-threaded use only.
 */
#ifndef VELMORA_MEMORY_PROBE_H
#define VELMORA_MEMORY_PROBE_H

#include <cstddef>

class MemoryProbe
{
public:
    MemoryProbe();  /* starts counting from zero live bytes */
    ~MemoryProbe(); /* stops counting */
    MemoryProbe(const MemoryProbe &) = delete;
    MemoryProbe &operator=(const MemoryProbe &) = delete;

    /* Highest live heap bytes since the probe opened, above what lived then. */
    long long peak_bytes() const;
    /* Live heap bytes now, above what lived when the probe opened. */
    long long live_bytes() const;
};

#endif /* VELMORA_MEMORY_PROBE_H */
