/*
 * block_cache.cpp
 *
 * The kept blocks in the order they were kept: a request asks for few
 * large blocks (tens), so a linear look-up costs nothing next to the pages
 * it saves, and the oldest blocks, which the running workload has stopped
 * asking for, are the first to go.
 */
#include "memory/block_cache.h"

#include <deque>
#include <mutex>
#include <new>
#include <utility>

#include "memory/large_allocation.h"

namespace trsp_engine
{
namespace
{
struct KeptBlock
{
    void *block;
    size_t bytes;
};

std::mutex cacheLock;
std::deque<KeptBlock> keptBlocks;
size_t keptBytes = 0;
size_t limitBytes = 0;

/* Frees the oldest blocks until `room` more bytes fit; under cacheLock. */
void makeRoom(size_t room) noexcept
{
    while (!keptBlocks.empty() && keptBytes + room > limitBytes)
    {
        KeptBlock oldest = keptBlocks.front();
        keptBlocks.pop_front();
        keptBytes -= oldest.bytes;
        freeLargeBlock(oldest.block, oldest.bytes);
    }
}
}  // namespace

void setBlockCacheLimit(size_t bytes)
{
    std::lock_guard<std::mutex> hold(cacheLock);
    limitBytes = bytes;
    makeRoom(0);
}

size_t blockCacheLimit()
{
    std::lock_guard<std::mutex> hold(cacheLock);
    return limitBytes;
}

size_t blockCacheBytes()
{
    std::lock_guard<std::mutex> hold(cacheLock);
    return keptBytes;
}

void *takeCachedBlock(size_t bytes) noexcept
{
    std::lock_guard<std::mutex> hold(cacheLock);
    for (auto it = keptBlocks.begin(); it != keptBlocks.end(); ++it)
        if (it->bytes == bytes)
        {
            void *block = it->block;
            keptBlocks.erase(it);
            keptBytes -= bytes;
            return block;
        }
    return nullptr;
}

bool keepCachedBlock(void *block, size_t bytes) noexcept
{
    std::lock_guard<std::mutex> hold(cacheLock);
    if (bytes > limitBytes)
        return false;
    makeRoom(bytes);
    try
    {
        keptBlocks.push_back(KeptBlock{block, bytes});
    }
    catch (...)
    {
        return false;
    }
    keptBytes += bytes;
    return true;
}

}  // namespace trsp_engine
