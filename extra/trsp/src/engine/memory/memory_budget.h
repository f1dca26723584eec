/*
 * memory_budget.h
 *
 * The memory limit of one request.  Every allocation the engine makes while
 * it serves a request is charged to that request's budget and refunded when
 * it is freed; a charge that would take the total above the limit throws
 * MemoryLimitReached instead, and the entry point ends the request with
 * TRSP_MEMORY_LIMIT_MESSAGE after everything has been freed.  Worker
 * threads of one request charge the same budget, so the count is atomic.
 */
#ifndef TRSP_MEMORY_BUDGET_H
#define TRSP_MEMORY_BUDGET_H

#include <atomic>
#include <cstddef>
#include <new>

namespace trsp_engine
{

/* A bad_alloc, so code that copes with a refused allocation copes with
 * this one too; the entry points tell it apart from a failed malloc. */
struct MemoryLimitReached : std::bad_alloc
{
    const char *what() const noexcept override { return "memory limit reached"; }
};

class MemoryBudget
{
public:
    /* limit in bytes; 0 means no limit. */
    explicit MemoryBudget(size_t limit) : limitBytes(limit) {}
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    /* Reserves `bytes` or throws MemoryLimitReached, reserving nothing. */
    void charge(size_t bytes);
    void refund(size_t bytes) noexcept { held.fetch_sub(bytes, std::memory_order_relaxed); }

    size_t heldBytes() const { return held.load(std::memory_order_relaxed); }
    size_t peakBytes() const { return peak.load(std::memory_order_relaxed); }
    /* What the refused charge would have brought the total to (0: none). */
    size_t neededBytes() const { return needed.load(std::memory_order_relaxed); }

private:
    const size_t limitBytes;
    std::atomic<size_t> held{0};
    std::atomic<size_t> peak{0};
    std::atomic<size_t> needed{0};
};

/* Installs a budget as the running request's for the scope's lifetime.
 * One request runs at a time in a process; its worker threads are started
 * and joined inside the scope. */
class ActiveBudget
{
public:
    explicit ActiveBudget(MemoryBudget &budget);
    ~ActiveBudget();
    ActiveBudget(const ActiveBudget &) = delete;
    ActiveBudget &operator=(const ActiveBudget &) = delete;
};

/* Charge and refund the running request's budget; nothing outside one. */
void chargeRequest(size_t bytes);
void refundRequest(size_t bytes) noexcept;

/* Memory the engine holds through something other than its allocator
 * (a buffer that outlives requests), charged for the scope's lifetime. */
class HeldCharge
{
public:
    explicit HeldCharge(size_t bytes) : amount(bytes) { chargeRequest(bytes); }
    ~HeldCharge() { refundRequest(amount); }
    HeldCharge(const HeldCharge &) = delete;
    HeldCharge &operator=(const HeldCharge &) = delete;

private:
    size_t amount;
};

}  // namespace trsp_engine

#endif /* TRSP_MEMORY_BUDGET_H */
