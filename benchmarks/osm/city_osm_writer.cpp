/*
 * city_osm_writer.cpp
 *
 * Writes a synthetic city through libosmium, nodes, ways and relations
 * each in ascending id order as OSM files have them, with version,
 * timestamp and changeset as extracts carry them.
 */
#include "synthetic_city.h"

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/io/header.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/osm/location.hpp>

#include <algorithm>

namespace
{

// Threshold of committed bytes at which a buffer goes to the writer. Buffers are made 65536 bytes
// larger, so an object that crosses the threshold usually fits without growing.
constexpr size_t kFlushBytes = 4 * 1024 * 1024;

// Shared by the node, way and relation builders. The metadata depends on nothing but the id, so
// the same id gets the same values in every run.
template <typename TBuilder>
void set_meta(TBuilder &builder, int64_t id)
{
    /* Deterministic, plausible metadata derived from the id. */
    const uint64_t h = static_cast<uint64_t>(id) * 0x9e3779b97f4a7c15ULL;
    // The top four bits of h give the version, 1 to 6: 13 % 6 = 1 gives version 2. The timestamp
    // stays between 1262304000 and 1767225599 seconds, which fits its 32 bits.
    builder.set_id(id)
        .set_version(static_cast<osmium::object_version_type>(1 + (h >> 60) % 6))
        .set_changeset(static_cast<osmium::changeset_id_type>(1000000 + (h >> 40) % 90000000))
        .set_timestamp(osmium::Timestamp{static_cast<uint32_t>(1262304000 + (h >> 32) % 504921600)});
}

// The range is half open, first to end - 1. Keys and values are indexes into city.strings, not
// text.
void add_tags(osmium::builder::Builder &parent, const SyntheticCity &city, const std::vector<CityTag> &tags,
              uint32_t first, uint32_t end)
{
    // An object without tags gets no tag list at all, rather than an empty one.
    if (first == end)
        return;
    osmium::builder::TagListBuilder builder{parent};
    for (uint32_t t = first; t < end; t++)
        builder.add_tag(city.strings[tags[t].key], city.strings[tags[t].value]);
}

}  // namespace

// The order arrays hold record indexes, not ids, and must already be sorted by id, since nothing
// is sorted here. The *_first arrays need one entry past the last record, because record n ends
// where n + 1 begins.
void write_city_osm(const SyntheticCity &city, const std::string &path)
{
    osmium::io::Header header;
    header.set("generator", "velmora synthetic city");
    osmium::Box box;
    for (size_t n = 0; n < city.nodes(); n++)
        box.extend(osmium::Location{city.node_lon[n], city.node_lat[n]});
    header.add_box(box);

    // The output format follows from the suffix of the path.
    osmium::io::File file{path};
    file.set("add_metadata", "version+timestamp+changeset");
    // Without overwrite::allow the writer would throw when the file already exists.
    osmium::io::Writer writer{file, header, osmium::io::overwrite::allow};
    osmium::memory::Buffer buffer{kFlushBytes + 65536, osmium::memory::Buffer::auto_grow::yes};
    auto flush_if_full = [&]() {
        if (buffer.committed() >= kFlushBytes)
        {
            // The writer takes over the buffer's memory, so a new buffer must be in place before
            // the next builder starts.
            writer(std::move(buffer));
            buffer = osmium::memory::Buffer{kFlushBytes + 65536, osmium::memory::Buffer::auto_grow::yes};
        }
    };

    for (uint32_t n : city.node_order)
    {
        {
            // The inner scope matters: the builder's destructor finishes the object, and that must
            // happen before commit().
            osmium::builder::NodeBuilder builder{buffer};
            set_meta(builder, city.node_id[n]);
            builder.set_location(osmium::Location{city.node_lon[n], city.node_lat[n]});
            add_tags(builder, city, city.node_tags, city.node_tag_first[n], city.node_tag_first[n + 1]);
        }
        buffer.commit();
        flush_if_full();
    }
    for (uint32_t w : city.way_order)
    {
        {
            osmium::builder::WayBuilder builder{buffer};
            set_meta(builder, city.way_id[w]);
            {
                // The node list needs its own scope too, since it must be finished before the tag
                // list is begun behind it in the same buffer.
                osmium::builder::WayNodeListBuilder nodes{builder};
                for (uint32_t k = city.way_node_first[w]; k < city.way_node_first[w + 1]; k++)
                    nodes.add_node_ref(city.node_id[city.way_nodes[k]]);
            }
            add_tags(builder, city, city.way_tags, city.way_tag_first[w], city.way_tag_first[w + 1]);
        }
        buffer.commit();
        flush_if_full();
    }
    for (uint32_t r : city.relation_order)
    {
        {
            osmium::builder::RelationBuilder builder{buffer};
            set_meta(builder, city.relation_id[r]);
            {
                osmium::builder::RelationMemberListBuilder members{builder};
                for (uint32_t k = city.relation_member_first[r]; k < city.relation_member_first[r + 1]; k++)
                {
                    const CityMember &m = city.relation_members[k];
                    // For an external member ref is already an OSM id and is written as it stands;
                    // otherwise it is an index to be turned into an id.
                    int64_t id = m.ref;
                    osmium::item_type type = osmium::item_type::way;
                    if (m.type == 'n')
                    {
                        type = osmium::item_type::node;
                        id = m.external ? m.ref : city.node_id[static_cast<size_t>(m.ref)];
                    }
                    else if (!m.external)
                    {
                        id = city.way_id[static_cast<size_t>(m.ref)];
                    }
                    members.add_member(type, id, city.strings[m.role]);
                }
            }
            add_tags(builder, city, city.relation_tags, city.relation_tag_first[r],
                     city.relation_tag_first[r + 1]);
        }
        buffer.commit();
        flush_if_full();
    }
    // Hands over the last, partly filled buffer.
    if (buffer.committed() > 0)
        writer(std::move(buffer));
    // Closing explicitly lets write errors reach the caller; the writer's destructor would swallow
    // them.
    writer.close();
}
