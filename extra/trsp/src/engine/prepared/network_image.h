/*
 * network_image.h
 *
 * The layout of a prepared network's image: one block of bytes with no
 * pointer in it, so that a process can search it wherever it maps it.
 *
 *   ImageHeader      magic, format version, the fingerprint of the record
 *                    layouts, the total length, the summary, the numbers
 *                    of the structures and every array's element count
 *   SectionEntry[]   one per section kind, in kind order: {kind, offset,
 *                    length}, offsets from the image's start
 *   arrays           each at a multiple of kSectionAlignment, zero padding
 *                    between them
 *
 * The arrays are those the searches read (GraphArrays, RuleArrays and the
 * automaton's), byte for byte as the engine holds them, so an image is
 * only ever read by the engine build that wrote it or one with the same
 * record layouts (the fingerprint says which).
 *
 * A new section: a kind before kSectionKindCount, a line in
 * forEachSection, and when its length follows from other numbers, a case
 * in impliedElementCount; then kFormatVersion goes up.
 */
#ifndef TRSP_NETWORK_IMAGE_H
#define TRSP_NETWORK_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "graph/graph.h"
#include "memory/array_view.h"
#include "rules/rule_table.h"

namespace network_image
{

constexpr char kMagic[8] = {'V', 'L', 'M', 'R', 'N', 'E', 'T', '\n'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint64_t kSectionAlignment = 64;

enum SectionKind : uint32_t
{
    kEdges,
    kEdgeIdTable,
    kEdgeIdPairs,
    kNodeSortedIds,
    kInputPosition,
    kNodeRank,
    kNodeDense,
    kNodeFirstOut,
    kSuccessors,
    kLoopEdges,
    kLoopFirst,
    kLoopSuccessors,
    kRules,
    kRuleBlockFirst,
    kEdgeBlock,
    kLongRuleHead,
    kChainBaseProgress,
    kTargetEdges,
    kSoleViaEdges,
    kChainNodes,
    kChainChildren,
    kChainStarts,
    /* Landmark distances, landmarkCount * nodeCount floats each: from
     * every landmark to every node, and from every node to it. */
    kLandmarksFrom,
    kLandmarksTo,
    kSectionKindCount
};

/* The landmarks of a network (none yet: count 0, both arrays empty). */
struct LandmarkArrays
{
    int32_t count = 0;
    ArrayView<float> from;
    ArrayView<float> to;
};

/* Everything an opened network reads. */
struct NetworkArrays
{
    GraphArrays graph;
    RuleArrays rules;
    LandmarkArrays landmarks;
};

/* Calls visit(kind, view) for every array of `arrays`, in kind order; view
 * is a reference to the array's ArrayView in `arrays` (const or not, as
 * `arrays` is). */
template <class Arrays, class Visit>
void forEachSection(Arrays &arrays, Visit visit)
{
    visit(kEdges, arrays.graph.edges);
    visit(kEdgeIdTable, arrays.graph.edgeIds.table);
    visit(kEdgeIdPairs, arrays.graph.edgeIds.sortedPairs);
    visit(kNodeSortedIds, arrays.graph.nodeIds.sortedIds);
    visit(kInputPosition, arrays.graph.inputPosition);
    visit(kNodeRank, arrays.graph.nodeRank);
    visit(kNodeDense, arrays.graph.nodeDense);
    visit(kNodeFirstOut, arrays.graph.nodeFirstOut);
    visit(kSuccessors, arrays.graph.successors);
    visit(kLoopEdges, arrays.graph.loopEdges);
    visit(kLoopFirst, arrays.graph.loopFirst);
    visit(kLoopSuccessors, arrays.graph.loopSuccessors);
    visit(kRules, arrays.rules.rules);
    visit(kRuleBlockFirst, arrays.rules.ruleBlockFirst);
    visit(kEdgeBlock, arrays.rules.edgeBlock);
    visit(kLongRuleHead, arrays.rules.longRuleHead);
    visit(kChainBaseProgress, arrays.rules.chainBaseProgress);
    visit(kTargetEdges, arrays.rules.targetEdges);
    visit(kSoleViaEdges, arrays.rules.soleViaEdges);
    visit(kChainNodes, arrays.rules.chains.nodes);
    visit(kChainChildren, arrays.rules.chains.children);
    visit(kChainStarts, arrays.rules.chains.starts);
    visit(kLandmarksFrom, arrays.landmarks.from);
    visit(kLandmarksTo, arrays.landmarks.to);
}

struct SectionEntry
{
    uint32_t kind;
    uint32_t unused;
    uint64_t offset;
    uint64_t length; /* bytes */
};

/* Fixed-width fields only, no padding the compiler chooses. */
struct ImageHeader
{
    char magic[8];
    uint32_t version;
    uint32_t sectionCount;
    uint64_t fingerprint;
    uint64_t totalBytes;

    /* The summary (trsp_network_summary). */
    int64_t edgeCount;
    int64_t vertexCount;
    int64_t ruleRecordCount;
    int32_t landmarkCount;
    uint8_t exactViaChains;
    uint8_t hasLongRuleRecords;
    uint8_t unused1[2];

    /* The numbers of GraphArrays and RuleArrays that are not arrays. */
    int32_t nodeCount;
    int32_t edgeIdBase;
    int32_t nodeIdBase;
    int32_t nodeIdCount;
    int32_t firstChainBlock;
    uint8_t edgeIdsSorted;
    uint8_t nodeIdsSorted;
    uint8_t isRenumbered;
    uint8_t hasLongRules;
    uint8_t hasNegativeRuleCost;
    uint8_t unused2[7];

    uint64_t elementCount[kSectionKindCount];
};

/* What an image of this engine build has: the sizes and layouts of its
 * records and the byte order, folded into one number. */
uint64_t layoutFingerprint();

/* The header's numbers that are not arrays, from arrays and back. */
void storeNumbers(const NetworkArrays &arrays, ImageHeader &header);
void loadNumbers(const ImageHeader &header, NetworkArrays &arrays);

/* The element count a section must have by the header's other numbers;
 * -1 when only its own count says. */
int64_t impliedElementCount(SectionKind kind, const ImageHeader &header);

/* The first offset from `offset` on where a section may start. */
inline uint64_t alignedOffset(uint64_t offset)
{
    return (offset + kSectionAlignment - 1) & ~(kSectionAlignment - 1);
}
/* Where the section table ends. */
constexpr uint64_t kTableEnd = sizeof(ImageHeader) + kSectionKindCount * sizeof(SectionEntry);

}  // namespace network_image

#endif /* TRSP_NETWORK_IMAGE_H */
