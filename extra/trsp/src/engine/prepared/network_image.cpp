/*
 * network_image.cpp
 *
 * The parts of the image format that the writer and the reader share: the
 * fingerprint, the header's numbers and the lengths they imply.
 */
#include "prepared/network_image.h"

#include <cstring>

namespace network_image
{

namespace
{
/* FNV-1a over 64-bit words. */
uint64_t folded(std::initializer_list<uint64_t> words)
{
    uint64_t hash = 14695981039346656037ULL;
    for (uint64_t word : words)
        for (int b = 0; b < 8; ++b)
        {
            // Shifting takes the bytes of a word lowest first whatever the machine's byte order,
            // so the hash alone would not tell two byte orders apart; that is why byteOrder() is
            // folded in as a word of its own.
            hash ^= (word >> (8 * b)) & 0xff;
            hash *= 1099511628211ULL;
        }
    return hash;
}

uint64_t byteOrder()
{
    // The byte at the lowest address: 4 on a little-endian machine, 1 on a big-endian one.
    const uint32_t probe = 0x01020304;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first;
}
}  // namespace

// openNetworkImage compares this for equality before it casts image bytes to records, so a size,
// field offset or flag value listed here that differs between builds makes the image refused
// rather than misread. The order of the words counts too.
uint64_t layoutFingerprint()
{
    return folded({byteOrder(), sizeof(ImageHeader), sizeof(SectionEntry), kSectionKindCount,
                   sizeof(GraphEdgeInfo), offsetof(GraphEdgeInfo, cost), offsetof(GraphEdgeInfo, startNode),
                   offsetof(GraphEdgeInfo, edgeId), sizeof(Successor), offsetof(Successor, state),
                   offsetof(Successor, reached), kReachedRunMask, kLoopEdgeFlag, kRuledEdgeFlag,
                   static_cast<uint64_t>(kRunEndState), sizeof(IdMapper::IdValue), sizeof(Rule),
                   offsetof(Rule, precedenceLength), offsetof(Rule, precedenceList), TRSP_MAX_VIA,
                   sizeof(ViaChainNode), offsetof(ViaChainNode, kept), offsetof(ViaChainNode, hasChildren),
                   offsetof(ViaChainNode, ownCost), sizeof(PairSlot<int32_t>), sizeof(float)});
}

// Covers only the numbers held in the arrays; writeNetworkImage sets the edge, vertex and rule
// record counts itself, and elementCount as it lays out the sections.
void storeNumbers(const NetworkArrays &arrays, ImageHeader &header)
{
    const GraphArrays &graph = arrays.graph;
    header.nodeCount = graph.nodeCount;
    header.edgeIdBase = graph.edgeIds.base;
    header.nodeIdBase = graph.nodeIds.base;
    header.nodeIdCount = graph.nodeIds.count;
    header.firstChainBlock = arrays.rules.firstChainBlock;
    header.edgeIdsSorted = graph.edgeIds.sorted;
    header.nodeIdsSorted = graph.nodeIds.sorted;
    header.isRenumbered = graph.isRenumbered;
    header.hasLongRules = arrays.rules.hasLongRules;
    header.hasNegativeRuleCost = arrays.rules.hasNegativeRuleCost;
    header.landmarkCount = arrays.landmarks.count;
}

// The inverse of storeNumbers, with flags turned back into bools. The array views stay unset until
// the reader has checked their sections.
void loadNumbers(const ImageHeader &header, NetworkArrays &arrays)
{
    GraphArrays &graph = arrays.graph;
    graph.nodeCount = header.nodeCount;
    graph.edgeIds.base = header.edgeIdBase;
    graph.nodeIds.base = header.nodeIdBase;
    graph.nodeIds.count = header.nodeIdCount;
    arrays.rules.firstChainBlock = header.firstChainBlock;
    graph.edgeIds.sorted = header.edgeIdsSorted != 0;
    graph.nodeIds.sorted = header.nodeIdsSorted != 0;
    graph.isRenumbered = header.isRenumbered != 0;
    arrays.rules.hasLongRules = header.hasLongRules != 0;
    arrays.rules.hasNegativeRuleCost = header.hasNegativeRuleCost != 0;
    arrays.landmarks.count = header.landmarkCount;
}

// -1 means the header implies no length, and sectionFits then only requires the section to lie
// within the image. headerFits must pass first: it rules out negative counts and bounds edgeCount.
int64_t impliedElementCount(SectionKind kind, const ImageHeader &header)
{
    const int64_t edges = header.edgeCount;
    const int64_t nodes = header.nodeCount;
    switch (kind)
    {
    case kEdges:
    case kEdgeBlock: return edges;
    // Sorted edge ids come with pairs, one per edge, and no table; unsorted ones with a table of
    // any length and no pairs.
    case kEdgeIdTable: return header.edgeIdsSorted ? 0 : -1;
    case kEdgeIdPairs: return header.edgeIdsSorted ? edges : 0;
    case kNodeSortedIds: return header.nodeIdsSorted ? nodes : 0;
    case kInputPosition: return header.isRenumbered ? edges : 0;
    case kNodeRank:
    case kNodeDense: return header.isRenumbered ? nodes : 0;
    case kNodeFirstOut: return nodes + 1;
    // With 3 edges and 4 nodes, 10 records.
    case kSuccessors: return 2 * edges + nodes;
    case kLoopFirst: return static_cast<int64_t>(header.elementCount[kLoopEdges]);
    case kLongRuleHead: return header.hasLongRules ? edges : 0;
    case kLandmarksFrom:
    case kLandmarksTo: return int64_t{header.landmarkCount} * nodes;
    default: return -1;
    }
}

}  // namespace network_image
