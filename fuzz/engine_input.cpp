/*
 * engine_input.cpp
 *
 * Decoding and describing fuzz cases for the engine entry points.  The
 * selector tables put most of the weight on values that make graphs
 * connect and on the values where the cost test and the position tests
 * change their answer.
 */
#include "engine_input.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "text_format.h"

namespace
{
// The decoder masks with `s & 7`, so the length must stay 8. The 32 selectors of this range reach
// each entry four times: 0xc1 and 0xc9 both give INT32_MIN + 1.
const int32_t kExtremeIds[8] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1,
                                1 << 30,   -(1 << 30),    65536,     1000000};

// The index is the low five bits of the selector, so an entry's place is part of the encoding:
// 0x88 gives 1e15. Reordering the table changes what saved inputs decode to.
const double kSpecialDoubles[32] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    -0.0,
    0.0,
    1.0,
    0.5,
    1e15, /* the cost that marks an unreached traversal */
    std::nextafter(1e15, 0.0),
    -1e15,
    1e300,
    -1e300,
    DBL_MAX,
    -DBL_MAX,
    DBL_MIN,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    1e-300,
    0.25,
    0.75,
    std::nextafter(1.0, 0.0),
    std::nextafter(1.0, 2.0),
    std::nextafter(1000.0, 2000.0),
    2.0,
    -0.5,
    1e16,
    1e9,
    1e308,
    0.3,
    0.1,
    1000.0,
};

// A forward-only cursor over bytes it does not own, so the buffer must outlive the reader. Each
// value starts where the previous one stopped.
class ByteReader
{
public:
    ByteReader(const uint8_t *data, size_t size) : data(data), size(size) {}

    // `position` stops at `size`, so a null buffer of size 0 is never dereferenced.
    uint8_t byte() { return position < size ? data[position++] : 0; }

    // Bytes 01 02 give 0x0201 on any host. Each byte is widened to 64 bits before the shift, as a
    // shift of 32 or more would overflow an int; `bytes` may be at most 8.
    uint64_t littleEndian(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t{byte()} << (8 * i);
        return value;
    }

    int32_t id()
    {
        const uint8_t s = byte();
        if (s < 0xa0)
            return s % 32;
        if (s < 0xc0)
            return -1 - (s & 0x1f);
        if (s < 0xe0)
            return kExtremeIds[s & 7];
        // Copying the bits keeps the full 32-bit pattern, so FF FF FF FF becomes -1.
        const uint32_t bits = static_cast<uint32_t>(littleEndian(4));
        int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    double number()
    {
        const uint8_t s = byte();
        if (s < 0x60)
            return s % 16;
        if (s < 0x80)
            return -1.0 - (s % 8);
        if (s < 0xa0)
            return kSpecialDoubles[s & 0x1f];
        // 0xa8 gives 8 / 16 = 0.5, and 0xb0 gives exactly 1.
        if (s < 0xc0)
            return (s & 0x1f) / 16.0;
        const uint64_t bits = littleEndian(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t position = 0;
};

}  // namespace

EngineRequest decodeEngineRequest(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    EngineRequest request;
    const uint8_t flags = in.byte();
    request.edgeMode = flags & 1;
    request.directed = flags & 2;
    request.hasReverseCost = flags & 4;
    request.interruptBudget = kInterruptBudgets[(flags >> 3) & 3];
    request.exactViaChains = flags & 32;
    const size_t edgeCount = std::min<size_t>(in.byte(), kMaxEdges);
    const size_t restrictionCount = in.byte() % (kMaxRestrictions + 1);

    request.start = in.id();
    // Positions take input only in edge mode, so flipping flag bit 0 shifts the meaning of every
    // byte after the start id.
    if (request.edgeMode)
        request.startPosition = in.number();
    request.end = in.id();
    if (request.edgeMode)
        request.endPosition = in.number();

    // Once the input runs out, the remaining edges decode as all zeros, duplicates with id 0.
    // Nothing is deduplicated here.
    request.edges.resize(edgeCount);
    for (edge &e : request.edges)
    {
        // Separate statements fix the read order, which the evaluation order of function arguments
        // would not.
        e.id = in.id();
        e.source = in.id();
        e.target = in.id();
        e.cost = in.number();
        e.reverse_cost = in.number();
    }

    request.restrictions.resize(restrictionCount);
    for (restriction &r : request.restrictions)
    {
        r.target_id = in.id();
        r.to_cost = in.number();
        const int viaCount = in.byte() % (TRSP_MAX_VIA + 1);
        // Slots past the count consume no input: a count byte of 8 gives 8 % 6 = 2 ids, then three
        // -1. A drawn id may itself be negative, and the harness's rule list check ends the chain
        // there.
        for (int v = 0; v < TRSP_MAX_VIA; ++v)
            r.via[v] = v < viaCount ? in.id() : -1;
    }
    return request;
}

// Doubles are printed with 17 significant digits, enough to recover the exact finite value.
std::string describeEngineRequest(const EngineRequest &request)
{
    std::string text;
    if (request.edgeMode)
        text += formatText("trsp_edge_wrapper from edge %d at %.17g to edge %d at %.17g", request.start,
                           request.startPosition, request.end, request.endPosition);
    else
        text += formatText("trsp_node_wrapper from vertex %d to vertex %d", request.start, request.end);
    text += formatText(" (directed %d, has_reverse_cost %d, exact via chains %d), interrupt after %u polls\n",
                       request.directed, request.hasReverseCost, request.exactViaChains,
                       request.interruptBudget);

    text += formatText("edges (%zu): id, source, target, cost, reverse_cost\n", request.edges.size());
    for (const edge &e : request.edges)
        text += formatText("  {%d, %d, %d, %.17g, %.17g}\n", e.id, e.source, e.target, e.cost,
                           e.reverse_cost);

    text += formatText("restrictions (%zu): target_id, to_cost, via\n", request.restrictions.size());
    // The five via slots are written out by hand, so this format must change along with
    // TRSP_MAX_VIA.
    for (const restriction &r : request.restrictions)
        text += formatText("  {%d, %.17g, {%d, %d, %d, %d, %d}}\n", r.target_id, r.to_cost, r.via[0],
                           r.via[1], r.via[2], r.via[3], r.via[4]);
    return text;
}
