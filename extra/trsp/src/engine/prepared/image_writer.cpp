/*
 * image_writer.cpp
 *
 * Writing a built network as an image: the header and section table
 * first (every length is known once the network is built), then each
 * array straight from where the network holds it, so the build never
 * holds a second copy of the network.
 */
#include <cstring>

#include "engine_hooks.h"
#include "prepared/prepared_network.h"

using namespace network_image;

namespace
{
/* The vertices of the stored edges: nodes with a run.  In the direct
 * numbering some node indices name no vertex. */
int64_t vertexCountOf(const Graph &graph)
{
    int64_t count = 0;
    for (int32_t node = 0; node < graph.nodeCount(); ++node)
        count += graph.hasNode(node) ? 1 : 0;
    return count;
}

class ImageStream
{
public:
    ImageStream(trsp_image_writer writer, void *context) : writer(writer), context(context) {}

    bool write(const void *bytes, uint64_t length)
    {
        written += length;
        return length == 0 || writer(context, bytes, length);
    }
    /* Zeros up to `offset`. */
    bool padTo(uint64_t offset)
    {
        static const unsigned char zeros[kSectionAlignment] = {};
        return write(zeros, offset - written);
    }
    uint64_t position() const { return written; }

private:
    trsp_image_writer writer;
    void *context;
    uint64_t written = 0;
};
}  // namespace

bool writeNetworkImage(const Graph &graph, const RuleTable &rules, const ImageSummary &summary,
                       trsp_image_writer writer, void *writerContext, trsp_network_summary *written)
{
    const NetworkArrays arrays{graph.arrays(), rules.arrays(), summary.landmarks};
    ImageHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kFormatVersion;
    header.sectionCount = kSectionKindCount;
    header.fingerprint = layoutFingerprint();
    header.edgeCount = graph.edgeCount();
    header.vertexCount = vertexCountOf(graph);
    header.ruleRecordCount = summary.ruleRecordCount;
    header.exactViaChains = summary.exactViaChains;
    header.hasLongRuleRecords = summary.hasLongRuleRecords;
    storeNumbers(arrays, header);

    SectionEntry table[kSectionKindCount];
    std::memset(table, 0, sizeof table);
    uint64_t end = kTableEnd;
    forEachSection(arrays, [&](SectionKind kind, const auto &view) {
        const uint64_t length = view.size() * sizeof(view[0]);
        end = alignedOffset(end);
        table[kind] = SectionEntry{kind, 0, end, length};
        header.elementCount[kind] = view.size();
        end += length;
    });
    /* Whole blocks, so that an empty last section starts inside. */
    header.totalBytes = alignedOffset(end);

    ImageStream out(writer, writerContext);
    bool ok = out.write(&header, sizeof header) && out.write(table, sizeof table);
    forEachSection(arrays, [&](SectionKind kind, const auto &view) {
        trsp_engine::pollInterrupt();
        ok = ok && out.padTo(table[kind].offset) && out.write(view.data(), table[kind].length);
    });
    ok = ok && out.padTo(header.totalBytes);
    *written = trsp_network_summary{out.position(),
                                    header.edgeCount,
                                    header.vertexCount,
                                    header.ruleRecordCount,
                                    header.landmarkCount,
                                    summary.exactViaChains,
                                    summary.hasLongRuleRecords};
    return ok;
}
