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
#include <functional>
#include <limits>

#include "graph/graph.h"
#include "memory/large_allocation.h"
#include "rules/rule_table.h"

constexpr double kNoRoute = std::numeric_limits<double>::infinity();

/* The greatest float not above x (+inf for +inf). */
inline float floatAtOrBelow(double x)
{
    float f = static_cast<float>(x);
    if (static_cast<double>(f) > x)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

/* A lower bound on b - a for any exact b >= minuend and a < the float
 * above subtrahend (both rounded down from them): 0 when it says nothing,
 * kNoRoute when b is +inf and a finite. */
inline double differenceBound(float minuend, float subtrahend)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (!(subtrahend < kInfinity))
        return 0.0;
    if (!(minuend < kInfinity))
        return kNoRoute;
    const double above = std::nextafter(subtrahend, kInfinity);
    double difference = static_cast<double>(minuend) - above;
    if (!(difference > 0.0) || std::isinf(difference))
        return 0.0;
    /* Exact unless the exponents lie far apart; then the rounding error
     * (exact, as minuend > above) says which way it went. */
    if ((static_cast<double>(minuend) - difference) - above < 0.0)
        difference = std::nextafter(difference, 0.0);
    return difference;
}

/* Read-only landmark costs, node-major: [node * count + l]. */
struct LandmarkView
{
    int32_t count = 0;
    int32_t nodeCount = 0;
    const float *fromLandmark = nullptr; /* least cost from landmark l to the node */
    const float *toLandmark = nullptr;   /* least cost from the node to landmark l */

    bool empty() const { return count == 0; }

    /* At most the least cost from `node` to `target` (without turn rules,
     * so with them too): the best of d(L, t) - d(L, v) and d(v, L) - d(t, L)
     * over the landmarks; kNoRoute when some landmark proves that no walk
     * leads from the node to the target. */
    double lowerBound(int32_t node, int32_t target) const
    {
        const size_t n = static_cast<size_t>(count);
        const float *fromNode = fromLandmark + static_cast<size_t>(node) * n;
        const float *fromTarget = fromLandmark + static_cast<size_t>(target) * n;
        const float *toNode = toLandmark + static_cast<size_t>(node) * n;
        const float *toTarget = toLandmark + static_cast<size_t>(target) * n;
        double best = 0.0;
        for (size_t l = 0; l < n; ++l)
        {
            best = std::max(best, differenceBound(fromTarget[l], fromNode[l]));
            best = std::max(best, differenceBound(toNode[l], toTarget[l]));
        }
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
