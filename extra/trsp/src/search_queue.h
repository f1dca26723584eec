/*
 * search_queue.h
 *
 * The search's priority queue: a 4-ary min-heap of (cost, state) entries.
 * Entries are never changed or removed early; an improvement pushes a new
 * entry.  Any correct heap pops the same sequence, because the order is
 * total on the entries that can coexist: a state is only pushed again with
 * a strictly lower cost, so no two entries share both cost and state.
 */
#ifndef TRSP_SEARCH_QUEUE_H
#define TRSP_SEARCH_QUEUE_H

#include <cstddef>
#include <vector>

#include <cstdint>

struct QueueEntry
{
    double cost;
    int32_t state;
};

inline bool comesBefore(const QueueEntry &a, const QueueEntry &b)
{
    return a.cost < b.cost || (!(b.cost < a.cost) && a.state < b.state);
}

class SearchQueue
{
public:
    void clear() { heap.clear(); }
    void reserve(size_t entries) { heap.reserve(entries); }
    void release() { std::vector<QueueEntry>().swap(heap); }
    bool empty() const { return heap.empty(); }

    void push(double cost, int32_t state)
    {
        size_t hole = heap.size();
        heap.push_back(QueueEntry{cost, state});
        QueueEntry entry{cost, state};
        while (hole > 0)
        {
            size_t up = (hole - 1) / kArity;
            if (!comesBefore(entry, heap[up]))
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
        size_t hole = 0;
        for (;;)
        {
            size_t first = hole * kArity + 1;
            if (first >= size)
                break;
            size_t best = first;
            size_t stop = first + kArity < size ? first + kArity : size;
            for (size_t child = first + 1; child < stop; ++child)
                if (comesBefore(heap[child], heap[best]))
                    best = child;
            if (!comesBefore(heap[best], last))
                break;
            heap[hole] = heap[best];
            hole = best;
        }
        heap[hole] = last;
        return top;
    }

private:
    static constexpr size_t kArity = 4;
    std::vector<QueueEntry> heap;
};

#endif /* TRSP_SEARCH_QUEUE_H */
