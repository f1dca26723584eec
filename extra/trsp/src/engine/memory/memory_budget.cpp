/*
 * memory_budget.cpp
 *
 * The per-request memory count.  A charge is one compare-and-swap on the
 * total, so concurrent charges never take it past the limit, a refused
 * charge leaves it as it was, and no charge is refused because of another
 * that is refused at the same time.
 */
#include "memory/memory_budget.h"

#include <cstdint>

namespace trsp_engine
{
namespace
{
std::atomic<MemoryBudget *> runningBudget{nullptr};
}  // namespace

void MemoryBudget::charge(size_t bytes)
{
    size_t before = held.load(std::memory_order_relaxed);
    size_t total;
    do
    {
        total = before + bytes;
        if (limitBytes != 0 && (total > limitBytes || total < bytes))
        {
            size_t first = 0;
            needed.compare_exchange_strong(first, total < bytes ? SIZE_MAX : total,
                                           std::memory_order_relaxed);
            throw MemoryLimitReached();
        }
    } while (!held.compare_exchange_weak(before, total, std::memory_order_relaxed));
    size_t highest = peak.load(std::memory_order_relaxed);
    while (total > highest && !peak.compare_exchange_weak(highest, total, std::memory_order_relaxed))
    {
    }
}

ActiveBudget::ActiveBudget(MemoryBudget &budget)
{
    runningBudget.store(&budget, std::memory_order_release);
}

ActiveBudget::~ActiveBudget()
{
    runningBudget.store(nullptr, std::memory_order_release);
}

void chargeRequest(size_t bytes)
{
    if (MemoryBudget *budget = runningBudget.load(std::memory_order_acquire))
        budget->charge(bytes);
}

void refundRequest(size_t bytes) noexcept
{
    if (MemoryBudget *budget = runningBudget.load(std::memory_order_acquire))
        budget->refund(bytes);
}

}  // namespace trsp_engine
