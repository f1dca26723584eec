/*
 * landmarks.h
 *
 * Landmarks: a few nodes with the least cost from each of them to every
 * node and from every node to each of them, on the network without turn
 * rules.  A route with its turn rules costs at least as much as the same
 * walk without them, so the triangle inequality over these costs bounds
 * from below what a route from a node to a target can cost, and a search
 * towards one target can expand the states that lead towards it first
 * (A*, landmark_search.h).
 *
 * The costs are kept as floats rounded down (+inf: unreachable), half the
 * bytes of doubles; a bound subtracts the float above a stored cost, so it
 * stays below the exact difference (see lowerBound).  LandmarkView reads
 * arrays that may lie in a mapped image; LandmarkSet builds and owns them.
 */
#ifndef TRSP_LANDMARKS_H
#define TRSP_LANDMARKS_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "graph/graph.h"
#include "memory/large_allocation.h"
#include "rules/rule_table.h"

constexpr double kNoRoute = std::numeric_limits<double>::infinity();

/* The greatest float not above x (+inf for +inf; 0 for either zero). */
inline float floatAtOrBelow(double x)
{
    if (x == 0.0)
        return 0.0f;
    float f = static_cast<float>(x);
    if (static_cast<double>(f) > x)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

/* The float above a stored cost (>= 0), as a double: +inf above the
 * greatest float, NaN above +inf. */
inline double floatAbove(float cost)
{
    uint32_t bits;
    std::memcpy(&bits, &cost, sizeof bits);
    ++bits;
    float above;
    std::memcpy(&above, &bits, sizeof above);
    return static_cast<double>(above);
}

/* Read-only landmark costs, node-major: [node * count + l]. */
struct LandmarkView
{
    int32_t count = 0;
    int32_t nodeCount = 0;
    const float *fromLandmark = nullptr; /* least cost from landmark l to the node */
    const float *toLandmark = nullptr;   /* least cost from the node to landmark l */

    bool empty() const { return count == 0; }

    /*
     * At most the least cost from `node` to `target` (without turn rules,
     * so with them too): the best of d(L, t) - d(L, v) and d(v, L) - d(t, L)
     * over the landmarks, each the stored (rounded down) minuend less the
     * float above the stored subtrahend; 0 when none says more.  kNoRoute
     * when some landmark proves that no walk leads from the node to the
     * target: it reaches one of them but not the other.
     *
     * An unreachable subtrahend gives a NaN or -inf difference, which the
     * comparison passes over.  The double difference of two floats is
     * exact unless their exponents lie far apart; the best one is then
     * moved down if it was rounded up.
     */
    double lowerBound(int32_t node, int32_t target) const
    {
        const size_t n = static_cast<size_t>(count);
        const float *fromNode = fromLandmark + static_cast<size_t>(node) * n;
        const float *fromTarget = fromLandmark + static_cast<size_t>(target) * n;
        const float *toNode = toLandmark + static_cast<size_t>(node) * n;
        const float *toTarget = toLandmark + static_cast<size_t>(target) * n;
        double best = 0.0, bestMinuend = 0.0, bestSubtrahend = 0.0;
        auto offer = [&](float minuend, float subtrahend) {
            const double above = floatAbove(subtrahend);
            const double difference = static_cast<double>(minuend) - above;
            if (difference > best)
            {
                best = difference;
                bestMinuend = minuend;
                bestSubtrahend = above;
            }
        };
        for (size_t l = 0; l < n; ++l)
        {
            offer(fromTarget[l], fromNode[l]);
            offer(toNode[l], toTarget[l]);
        }
        if (best < kNoRoute && (bestMinuend - best) - bestSubtrahend < 0.0)
            best = std::nextafter(best, 0.0);
        return best;
    }
};

/* Whether a search guided by landmarks finds a route of the plain search's
 * total under these rules: not with a negative rule cost (a route could
 * then cost less than its walk without rules, and no bound would hold),
 * nor with long rules outside exact via chains (the plain search's result
 * then depends on the order in which it expands states). */
inline bool landmarksApply(const RuleTable &rules)
{
    return !rules.hasNegativeCost() && !rules.hasPlainLongRules();
}

/* Runs work(worker, task) for every task in [0, taskCount) on up to
 * `threads` threads, as trsp_engine::runTasks does (batch/worker_pool.h,
 * which the search folder does not include). */
using TaskRunner = void (*)(size_t taskCount, unsigned threads,
                            const std::function<void(unsigned, size_t)> &work);

class LandmarkSet
{
public:
    /* Chooses `count` landmarks of the built graph (fewer when it has fewer
     * nodes) and computes their costs; the per-landmark searches run on
     * `runner` with `threads` threads (nullptr: one after the other). */
    void build(const Graph &graph, int32_t count, unsigned threads = 1, TaskRunner runner = nullptr);

    LandmarkView view() const
    {
        return LandmarkView{count, nodeCount, fromLandmark.data(), toLandmark.data()};
    }
    int32_t landmarkCount() const { return count; }
    /* Landmark l's node. */
    int32_t node(int32_t l) const { return nodes[static_cast<size_t>(l)]; }
    size_t bytes() const { return (fromLandmark.size() + toLandmark.size()) * sizeof(float); }

private:
    int32_t count = 0;
    int32_t nodeCount = 0;
    trsp_engine::EngineVector<int32_t> nodes;
    trsp_engine::EngineVector<float> fromLandmark;
    trsp_engine::EngineVector<float> toLandmark;
};

#endif /* TRSP_LANDMARKS_H */
