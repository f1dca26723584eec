/*
 * engine_input.h
 *
 * Turns the fuzzer's raw bytes into one engine request: an edge array, a
 * restriction array and the request itself.  The encoding is read from the
 * front, and bytes past the end read as 0, so every byte string is a valid
 * case and short inputs are small graphs.
 *
 *   flags            1 byte: bit 0 edge mode, bit 1 directed, bit 2 has_reverse_cost,
 *                    bits 3-4 the interrupt budget (kInterruptBudgets),
 *                    bit 5 exact via chains (trsp_call.exact_via_chains)
 *   edge count       1 byte
 *   restriction count 1 byte, modulo kMaxRestrictions + 1
 *   request          vertex mode: start id, end id
 *                    edge mode:   start edge id, start position, end edge id, end position
 *   edges            id, source, target, cost, reverse_cost
 *   restrictions     target id, to_cost, via count (1 byte, modulo 6), that many ids;
 *                    the other via slots hold -1
 *
 * An id is one selector byte s:
 *   0x00-0x9f  s % 32                 small ids, so random edges meet
 *   0xa0-0xbf  -1 - (s & 0x1f)        negative ids and via slots
 *   0xc0-0xdf  kExtremeIds[s & 7]     range ends, widely spread ids
 *   0xe0-0xff  the next 4 bytes, little-endian
 * A double (cost or position) is one selector byte s:
 *   0x00-0x5f  s % 16                 small integer costs, ties, zero
 *   0x60-0x7f  -1 - (s % 8)           closed directions, negative rule costs
 *   0x80-0x9f  kSpecialDoubles[s & 0x1f]  NaN, infinities, -0.0, 1e15, ...
 *   0xa0-0xbf  (s & 0x1f) / 16        positions 0 .. 1.9375, inside and beyond 0..1
 *   0xc0-0xff  the next 8 bytes, little-endian IEEE double
 * fuzz/make_seeds.py writes this encoding.
 */
#ifndef FUZZ_ENGINE_INPUT_H
#define FUZZ_ENGINE_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trsp_boundary.h"

/* Keeps one execution in the low milliseconds even under the sanitizers. */
constexpr size_t kMaxEdges = 255;
constexpr size_t kMaxRestrictions = 31;

/* How many polls of the interrupt check pass before it reports an
 * interrupt: 0 stops the graph build, 1 the search at its first poll (the
 * default: an endless search, round a cycle that negative restriction
 * costs keep making cheaper, then costs one poll stride of queue pops),
 * 2 at its second. */
constexpr unsigned kInterruptBudgets[4] = {1, 0, 2, 1};

struct EngineRequest
{
    bool edgeMode = false;
    bool directed = false;
    bool hasReverseCost = false;
    unsigned interruptBudget = kInterruptBudgets[0];
    bool exactViaChains = false;
    int32_t start = 0; /* vertex id, or edge id in edge mode */
    int32_t end = 0;
    double startPosition = 0.0;
    double endPosition = 0.0;
    std::vector<edge> edges;
    std::vector<restriction> restrictions;
};

EngineRequest decodeEngineRequest(const uint8_t *data, size_t size);

/* The case in readable form, for reports and regression notes. */
std::string describeEngineRequest(const EngineRequest &request);

#endif /* FUZZ_ENGINE_INPUT_H */
