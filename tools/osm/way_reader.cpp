/*
 * Turns the nodes and ways of an input file into the flat arrays of RoutableWays and counts what
 * it meets. node() collects the ids of barriers closed to the profile; way() classifies a way,
 * splits its nodes into pieces at those barriers and at missing nodes, and appends its attributes.
 * A barrier cuts only ways read after it, so nodes have to come first.
 */
#include "way_reader.h"

#include <algorithm>
#include <vector>

namespace velmora_osm
{

// A piece needs two nodes to make an edge; a shorter one is taken back.
void WayReader::close_piece(size_t piece_start)
{
    if (ways_.ref_node.size() - piece_start >= 2)
    {
        // The way's osm_id is appended only at the end of way(), so the size here is the index
        // this way will get.
        ways_.piece_way.push_back(static_cast<uint32_t>(ways_.osm_id.size()));
        ways_.piece_first_ref.push_back(static_cast<uint32_t>(piece_start));
    }
    else
    {
        ways_.ref_node.resize(piece_start);
        ways_.ref_location.resize(piece_start);
    }
}

void WayReader::node(const osmium::Node &node)
{
    ++counts_.nodes;
    if (node.tags().empty() || !node.tags().has_key("barrier"))
        return;
    ++counts_.barrier_nodes;
    WayTags tags;
    read_way_tags(node.tags(), &tags);
    if (!profile_.barrier_closes(tags))
        return;
    std::vector<int64_t> &barriers = ways_.closed_barriers;
    // Turns false at an id not above the one before it, duplicates included, and stays so until
    // way() sorts.
    barriers_sorted_ = barriers_sorted_ && (barriers.empty() || barriers.back() < node.id());
    barriers.push_back(node.id());
}

void WayReader::push_ref(const osmium::NodeRef &ref)
{
    ways_.ref_node.push_back(ref.ref());
    ways_.ref_location.push_back(ref.location());
}

void WayReader::way(const osmium::Way &way)
{
    ++counts_.ways;
    if (!barriers_sorted_)
    {
        // Nodes out of id order (files edited by hand): once, before the
        // first way looks the barriers up.
        std::vector<int64_t> &barriers = ways_.closed_barriers;
        std::sort(barriers.begin(), barriers.end());
        barriers.erase(std::unique(barriers.begin(), barriers.end()), barriers.end());
        barriers_sorted_ = true;
    }
    WayTags tags;
    read_way_tags(way.tags(), &tags);
    WayRule rule;
    if (!profile_.classify(tags, &rule))
        return;
    ++counts_.routable_ways;
    if (rule.maxspeed_unreadable)
        ++counts_.maxspeed_fallbacks;

    // first_piece has one entry more than there are ways: way w owns the pieces from
    // first_piece[w] up to but not including first_piece[w + 1]. The leading 0 makes this hold for
    // the first way.
    if (ways_.first_piece.empty())
        ways_.first_piece.push_back(0);
    bool cut = false;
    size_t piece_start = ways_.ref_node.size();
    for (const osmium::NodeRef &ref : way.nodes())
    {
        if (!ref.location().valid())
        {
            ++counts_.missing_node_refs;
            cut = true;
            // Ending the piece here keeps an edge from bridging the gap: nodes 1, 2, missing, 3, 4
            // give the pieces 1-2 and 3-4.
            close_piece(piece_start);
            piece_start = ways_.ref_node.size();
            continue;
        }
        // A node repeated right after itself adds no segment.
        if (ways_.ref_node.size() > piece_start && ways_.ref_node.back() == ref.ref())
            continue;
        push_ref(ref);
        if (ways_.ref_node.size() - piece_start >= 2 && ways_.is_closed_barrier(ref.ref()))
        {
            // The barrier ends this piece and starts the next one.
            close_piece(piece_start);
            // The barrier is stored twice: with 2 closed, nodes 1, 2, 3 become refs 1, 2, 2, 3. If
            // it is the way's last node, the new piece holds it alone and the final close_piece
            // drops it.
            piece_start = ways_.ref_node.size();
            push_ref(ref);
        }
    }
    close_piece(piece_start);
    if (cut)
        ++counts_.ways_cut;

    // Appended even if no piece was kept, so that the per-way arrays stay parallel; such a way has
    // an empty piece range.
    ways_.osm_id.push_back(way.id());
    ways_.highway_class.push_back(rule.highway_class);
    ways_.forward.push_back(rule.forward);
    ways_.backward.push_back(rule.backward);
    ways_.speed_forward_kmh.push_back(rule.speed_forward_kmh);
    ways_.speed_backward_kmh.push_back(rule.speed_backward_kmh);
    ways_.access.push_back(rule.access);
    if (rule.access != no_restriction)
        ++counts_.restricted_ways[rule.access - 1];
    const char *name = tags.get(WayKey::name);
    if (name)
    {
        // Names lie end to end without separators, so reading one takes both its begin and its
        // size.
        ways_.name_begin.push_back(static_cast<uint32_t>(ways_.name_text.size()));
        ways_.name_text += name;
        ways_.name_size.push_back(static_cast<uint32_t>(ways_.name_text.size()) - ways_.name_begin.back());
    }
    else
    {
        ways_.name_begin.push_back(no_index);
        ways_.name_size.push_back(0);
    }
    ways_.first_piece.push_back(static_cast<uint32_t>(ways_.piece_way.size()));
}

}  // namespace velmora_osm
