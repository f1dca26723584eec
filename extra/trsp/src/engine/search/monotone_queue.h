/*
 * monotone_queue.h
 *
 * A radix heap for searches whose keys never fall below the last key taken
 * off: with no negative restriction cost every step adds a non-negative
 * amount, so each new cost is at least the cost being expanded.  It hands
 * out entries in exactly the order of SearchQueue: lowest cost first, then
 * lowest tie key.
 *
 * A key that does fall below the last one (the search guided by landmarks,
 * whose rounded bounds are consistent only up to their last bits) counts
 * as equal to it: the entry comes out next, in tie key order among the
 * equal ones, while it keeps its own key for the search's staleness test.
 * The order is then that of the keys raised to the last key at each push,
 * which never fall, and that is all the guided search asks of its queue
 * (state_access.h).
 *
 * Keys are the bit patterns of the costs, which order non-negative doubles
 * like their values (-0.0 is keyed as 0.0, which it equals).  Bucket b > 0
 * holds the entries whose key first differs from the last key taken off in
 * bit b - 1; bucket 0 holds the entries whose cost equals it (or lies
 * below), as a heap by tie key so equal costs come out in tie key order.
 */
#ifndef TRSP_MONOTONE_QUEUE_H
#define TRSP_MONOTONE_QUEUE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "search/search_queue.h"

class MonotoneQueue
{
public:
    void clear(TieOrder order)
    {
        tie = order;
        for (auto &bucket : buckets)
            bucket.clear();
        nonEmpty = 0;
        last = 0;
        count = 0;
        lowestBucket = -1;
    }
    void release()
    {
        for (auto &bucket : buckets)
            trsp_engine::EngineVector<QueueEntry>().swap(bucket);
        nonEmpty = 0;
        count = 0;
        lowestBucket = -1;
    }
    bool empty() const { return count == 0; }

    /* An entry of the lowest cost present, which pop() gives next unless an
     * equal-cost entry of a lower tie key comes first; for prefetching. */
    const QueueEntry *peek()
    {
        if (!buckets[0].empty())
            return &buckets[0].front();
        if (nonEmpty == 0)
            return nullptr;
        if (lowestBucket < 0)
            findLowest();
        return &buckets[lowestBucket][lowestIndex];
    }

    void push(double cost, int32_t state, uint32_t reached)
    {
        place(QueueEntry{cost, state, reached});
        ++count;
    }

    QueueEntry pop()
    {
        if (buckets[0].empty())
            refill();
        trsp_engine::EngineVector<QueueEntry> &equal = buckets[0];
        if (equal.size() > 1)
            std::pop_heap(equal.begin(), equal.end(), LaterState{tie});
        QueueEntry top = equal.back();
        equal.pop_back();
        --count;
        return top;
    }

private:
    static uint64_t keyOf(double cost)
    {
        if (cost == 0.0)
            return 0;
        uint64_t bits;
        std::memcpy(&bits, &cost, sizeof bits);
        return bits;
    }
    struct LaterState
    {
        TieOrder tie;
        bool operator()(const QueueEntry &a, const QueueEntry &b) const
        {
            return tie.earlier(b.state, a.state);
        }
    };

    void place(const QueueEntry &entry)
    {
        const uint64_t key = keyOf(entry.cost);
        if (key <= last)
        {
            buckets[0].push_back(entry);
            if (buckets[0].size() > 1)
                std::push_heap(buckets[0].begin(), buckets[0].end(), LaterState{tie});
            return;
        }
        const int bucket = 64 - __builtin_clzll(key ^ last);
        buckets[bucket].push_back(entry);
        nonEmpty |= uint64_t{1} << (bucket - 1);
        /* Keep a known lowest entry up to date. */
        if (lowestBucket >= 0 &&
            (bucket < lowestBucket ||
             (bucket == lowestBucket && entry.cost < buckets[bucket][lowestIndex].cost)))
        {
            lowestBucket = bucket;
            lowestIndex = buckets[bucket].size() - 1;
        }
    }

    /* Finds an entry of the lowest cost in the lowest non-empty bucket. */
    void findLowest()
    {
        lowestBucket = __builtin_ctzll(nonEmpty) + 1;
        const trsp_engine::EngineVector<QueueEntry> &lowest = buckets[lowestBucket];
        lowestIndex = 0;
        for (size_t k = 1; k < lowest.size(); ++k)
            if (lowest[k].cost < lowest[lowestIndex].cost)
                lowestIndex = k;
    }

    /* Moves the lowest non-empty bucket down, keyed on its smallest key. */
    void refill()
    {
        if (lowestBucket < 0)
            findLowest();
        const int bucket = lowestBucket;
        trsp_engine::EngineVector<QueueEntry> &source = buckets[bucket];
        last = keyOf(source[lowestIndex].cost);
        lowestBucket = -1;
        nonEmpty &= ~(uint64_t{1} << (bucket - 1));
        moving.swap(source);
        for (const QueueEntry &entry : moving)
            place(entry);
        moving.clear();
    }

    trsp_engine::EngineVector<QueueEntry> buckets[65];
    trsp_engine::EngineVector<QueueEntry> moving;
    TieOrder tie;
    uint64_t nonEmpty = 0; /* bit b - 1 set: bucket b holds entries */
    uint64_t last = 0;     /* key of the last entry taken off */
    size_t count = 0;
    /* An entry of the lowest cost outside bucket 0, once looked for. */
    int lowestBucket = -1;
    size_t lowestIndex = 0;
};

#endif /* TRSP_MONOTONE_QUEUE_H */
