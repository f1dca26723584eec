/*
 * image_reader.cpp
 *
 * Opening an image: the header, the fingerprint and the section table are
 * checked, and every array's length against the counts in the header;
 * then the network's views point into the image.  The arrays' contents
 * are not scanned (that would read the whole image on every open): images
 * are written only by this engine, into a temporary file that is renamed
 * into place once complete, so an image that passes these checks is one
 * the engine wrote whole.  The checks are there for an image of another
 * version or build, a truncated file or the wrong file.
 */
#include <climits>
#include <cstring>
#include <type_traits>

#include "prepared/prepared_network.h"

using namespace network_image;

namespace
{
bool headerFits(const ImageHeader &header, uint64_t length)
{
    return std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.version == kFormatVersion &&
        header.fingerprint == layoutFingerprint() && header.totalBytes == length &&
        header.sectionCount == kSectionKindCount && header.edgeCount >= 0 && header.edgeCount <= INT32_MAX &&
        header.nodeCount >= 0 && header.nodeIdCount == header.nodeCount && header.vertexCount >= 0 &&
        header.vertexCount <= header.nodeCount && header.landmarkCount >= 0 && header.landmarkCount <= 64;
}

/* A section is where the table says, of the length its count says, and
 * its count is the one the header's numbers imply. */
template <class T>
bool sectionFits(const ImageHeader &header, const SectionEntry &entry, SectionKind kind, uint64_t length)
{
    const uint64_t count = header.elementCount[kind];
    const int64_t implied = impliedElementCount(kind, header);
    return entry.kind == kind && entry.offset % kSectionAlignment == 0 && entry.offset >= kTableEnd &&
        entry.offset <= length && count <= (length - entry.offset) / sizeof(T) &&
        entry.length == count * sizeof(T) && (implied == -1 || static_cast<uint64_t>(implied) == count);
}

bool isPowerOfTwoOrZero(uint64_t n)
{
    return (n & (n - 1)) == 0;
}
}  // namespace

trsp_status openNetworkImage(const void *image, uint64_t length, trsp_network &network)
{
    const auto *bytes = static_cast<const unsigned char *>(image);
    if (image == nullptr || reinterpret_cast<uintptr_t>(image) % alignof(double) != 0 || length < kTableEnd)
        return TRSP_BAD_IMAGE;
    const auto &header = *reinterpret_cast<const ImageHeader *>(bytes);
    if (!headerFits(header, length))
        return TRSP_BAD_IMAGE;
    const auto *table = reinterpret_cast<const SectionEntry *>(bytes + sizeof(ImageHeader));

    NetworkArrays arrays;
    loadNumbers(header, arrays);
    bool fits = isPowerOfTwoOrZero(header.elementCount[kChainChildren]);
    forEachSection(arrays, [&](SectionKind kind, auto &view) {
        using Record = typename std::remove_reference<decltype(view[0])>::type;
        const SectionEntry &entry = table[kind];
        if (!fits || !sectionFits<Record>(header, entry, kind, length))
        {
            fits = false;
            return;
        }
        view.items = reinterpret_cast<const Record *>(bytes + entry.offset);
        view.count = header.elementCount[kind];
    });
    if (!fits)
        return TRSP_BAD_IMAGE;

    network.graph.attach(arrays.graph);
    network.rules.attach(arrays.rules);
    network.landmarks = arrays.landmarks;
    network.summary = trsp_network_summary{length,
                                           header.edgeCount,
                                           header.vertexCount,
                                           header.ruleRecordCount,
                                           header.landmarkCount,
                                           header.exactViaChains != 0,
                                           header.hasLongRuleRecords != 0};
    return TRSP_OK;
}
