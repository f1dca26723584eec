/*
 * search_queue.h
 *
 * The search's priority queue: a 4-ary min-heap of (cost, state) entries,
 * equal costs in the order of the states' tie keys.  A tie key is the
 * state's number in input order (2 * input position of its edge +
 * forward), which the engine's internal numbering of states need not
 * follow; it is looked up only when two costs are equal.  Entries are never
 * changed or removed early; an improvement pushes a new entry.  Any correct
 * heap pops the same sequence, because the order is total on the entries
 * that can coexist: a state is only pushed again with a strictly lower
 * cost, so no two entries share both cost and state.
 */
#ifndef TRSP_SEARCH_QUEUE_H
#define TRSP_SEARCH_QUEUE_H

#include <cstddef>
#include <cstdint>

#include "memory/large_allocation.h"

struct QueueEntry
{
    double cost;
    int32_t state;    /* the engine's internal state number */
    uint32_t reached; /* carried along so a pop needs no edge record */
};

/* States to tie keys: a plain state (a traversal) by the input position of
 * its edge, inputPosition[edge index], or by itself when the numbering is
 * the input order (no table); states past the plain ones (the exact
 * via-chain search's) by themselves, after every plain state as before. */
struct TieOrder
{
    const int32_t *inputPosition = nullptr;
    uint32_t plainStates = 0;

    uint32_t key(int32_t state) const
    {
        if (inputPosition == nullptr || static_cast<uint32_t>(state) >= plainStates)
            return static_cast<uint32_t>(state);
        return 2 * static_cast<uint32_t>(inputPosition[state >> 1]) + static_cast<uint32_t>(state & 1);
    }
    bool earlier(int32_t a, int32_t b) const { return inputPosition == nullptr ? a < b : key(a) < key(b); }
};

inline bool comesBefore(const QueueEntry &a, const QueueEntry &b, const TieOrder &tie)
{
    if (__builtin_expect(a.cost == b.cost, 0))
        return tie.earlier(a.state, b.state);
    return a.cost < b.cost;
}

class SearchQueue
{
public:
    void clear(TieOrder order)
    {
        heap.clear();
        tie = order;
    }
    void reserve(size_t entries) { heap.reserve(entries); }
    void release() { trsp_engine::EngineVector<QueueEntry>().swap(heap); }
    bool empty() const { return heap.empty(); }

    /* The entry that pop() would give. */
    const QueueEntry *peek() const { return heap.empty() ? nullptr : &heap.front(); }

    void push(double cost, int32_t state, uint32_t reached)
    {
        size_t hole = heap.size();
        QueueEntry entry{cost, state, reached};
        heap.push_back(entry);
        while (hole > 0)
        {
            size_t up = (hole - 1) / kArity;
            if (!comesBefore(entry, heap[up], tie))
                break;
            heap[hole] = heap[up];
            hole = up;
        }
        heap[hole] = entry;
    }

    QueueEntry pop()
    {
        QueueEntry top = heap.front();
        QueueEntry last = heap.back();
        heap.pop_back();
        size_t size = heap.size();
        if (size == 0)
            return top;
        /* Move the hole down to a leaf along the smallest children, then
         * let the last entry rise from there: it usually belongs low. */
        size_t hole = 0;
        for (;;)
        {
            size_t first = hole * kArity + 1;
            if (first + kArity <= size)
            {
                size_t best = first;
                best = comesBefore(heap[first + 1], heap[best], tie) ? first + 1 : best;
                best = comesBefore(heap[first + 2], heap[best], tie) ? first + 2 : best;
                best = comesBefore(heap[first + 3], heap[best], tie) ? first + 3 : best;
                heap[hole] = heap[best];
                hole = best;
                continue;
            }
            if (first < size)
            {
                size_t best = first;
                for (size_t child = first + 1; child < size; ++child)
                    best = comesBefore(heap[child], heap[best], tie) ? child : best;
                heap[hole] = heap[best];
                hole = best;
            }
            break;
        }
        while (hole > 0)
        {
            size_t up = (hole - 1) / kArity;
            if (!comesBefore(last, heap[up], tie))
                break;
            heap[hole] = heap[up];
            hole = up;
        }
        heap[hole] = last;
        return top;
    }

private:
    static constexpr size_t kArity = 4;
    trsp_engine::EngineVector<QueueEntry> heap;
    TieOrder tie;
};

#endif /* TRSP_SEARCH_QUEUE_H */
