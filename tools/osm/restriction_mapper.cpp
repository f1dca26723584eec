/*
 * Turns each restriction relation into rows, or files its id under one skip reason. A relation's
 * tags become rules and its members are resolved to ways and a via; a search then looks for the
 * single chain of edges from the from-way to the to-way, and each rule is written out along that
 * chain. One Mapper serves all relations: its id index is built once, while the search state in
 * its members is set anew for each relation. A relation's rows are handed over only when all of it
 * could be mapped, so none is half loaded.
 */
#include "restriction_mapper.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace velmora_osm {

namespace {

const char* const known_values[] = {
    "no_left_turn",  "no_right_turn",   "no_straight_on",  "no_u_turn",        "no_entry",
    "no_exit",       "only_left_turn",  "only_right_turn", "only_straight_on", "only_u_turn",
};

struct Rule {
    std::string value;
    std::string condition;
    // Set for a rule from the conditional tag; the plain rule has it false and an empty condition.
    bool has_condition;
};

std::string trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// compare() stops at the end of a shorter value, which then simply differs.
bool is_only(const std::string& value) { return value.compare(0, 5, "only_") == 0; }

// The plain value, and each "value @ condition" of the conditional one
// (';' separates them outside parentheses).  False for a value that is
// not a known restriction or a conditional part without '@'.
bool read_rules(const RestrictionRelation& relation, std::vector<Rule>* rules) {
    if (!relation.restriction.empty()) rules->push_back({trimmed(relation.restriction), {}, false});
    const std::string& text = relation.conditional;
    size_t start = 0;
    int depth = 0;
    // Runs one step past the end so that the last part is closed without a ';' after it. In
    // "no_left_turn @ (Mo-Fr; Sa)" the ';' stands at depth 1 and splits nothing, so this is one
    // rule. A trailing ';' leaves an empty part, which has no '@' and rejects the whole relation.
    for (size_t i = 0; !text.empty() && i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '(') ++depth;
        if (i < text.size() && text[i] == ')') --depth;
        if (i < text.size() && (text[i] != ';' || depth > 0)) continue;
        std::string_view part(text.data() + start, i - start);
        start = i + 1;
        size_t at = part.find('@');
        if (at == std::string_view::npos) return false;
        Rule rule{trimmed(part.substr(0, at)), trimmed(part.substr(at + 1)), true};
        if (rule.condition.empty()) return false;
        rules->push_back(std::move(rule));
    }
    // One unknown value rejects the relation, even if its other rules are known.
    for (const Rule& rule : *rules) {
        if (std::none_of(std::begin(known_values), std::end(known_values),
                         [&](const char* known) { return rule.value == known; })) {
            return false;
        }
    }
    return !rules->empty();
}

// The edges of one movement: the from-edge, then the edges of the via
// ways in travel order; after_vertex[i] is where edges[i] ends.
struct Chain {
    // Both vectors have the same length, at least one in a complete chain; the to-edge is kept
    // apart and does not count towards the path limit.
    std::vector<uint32_t> edges;
    std::vector<uint32_t> after_vertex;
    uint32_t to_edge = no_index;
};

enum class Pick { ok, not_on_way, wrong_direction, ambiguous };

class Mapper {
public:
    Mapper(const RoutableWays& ways, const Network& network) : ways_(ways), network_(network) {
        way_index_.reserve(ways.way_count());
        for (size_t w = 0; w < ways.way_count(); ++w) {
            way_index_.emplace_back(ways.osm_id[w], static_cast<uint32_t>(w));
        }
        // The ways stand in file order, so the sort is needed only when their ids do not already
        // ascend.
        if (!std::is_sorted(way_index_.begin(), way_index_.end())) {
            std::sort(way_index_.begin(), way_index_.end());
        }
    }

    // Appends the relation's rows, or returns why it cannot be loaded.
    bool map(const RestrictionRelation& relation, std::vector<RestrictionRow>* rows,
             SkipReason* reason);

private:
    uint32_t way_of(int64_t osm_id) const {
        // Index 0 is the smallest second value, so the search lands on the first entry with this
        // id.
        auto it = std::lower_bound(way_index_.begin(), way_index_.end(),
                                   std::make_pair(osm_id, uint32_t{0}));
        if (it == way_index_.end() || it->first != osm_id) return no_index;
        uint32_t way = it->second;
        // A way without edges counts as missing. walk_via_way() relies on this, since it reads the
        // first and last edge of a way unchecked.
        return network_.way_first_edge[way] < network_.way_first_edge[way + 1] ? way : no_index;
    }
    bool forward(uint32_t edge) const { return ways_.forward[network_.edge_way[edge]]; }
    bool backward(uint32_t edge) const { return ways_.backward[network_.edge_way[edge]]; }
    // An edge is stored once, with a source and a target, and may be travelled both ways. It
    // arrives at its target when its way is open forward and at its source when open backward;
    // leaves() is the mirror image.
    bool arrives(uint32_t edge, uint32_t vertex) const {
        return (network_.edge_target[edge] == vertex && forward(edge)) ||
               (network_.edge_source[edge] == vertex && backward(edge));
    }
    bool leaves(uint32_t edge, uint32_t vertex) const {
        return (network_.edge_source[edge] == vertex && forward(edge)) ||
               (network_.edge_target[edge] == vertex && backward(edge));
    }

    Pick pick_edge(uint32_t way, uint32_t vertex, bool arriving, uint32_t* edge);
    bool walk_via_way(uint32_t way, bool along, std::vector<uint32_t>* edges,
                      std::vector<uint32_t>* after_vertex, uint32_t* entry);
    void extend(size_t depth, uint32_t at_vertex, unsigned used);
    bool find_chain(uint32_t from_way, uint32_t via_vertex, uint32_t to_way, Chain* chain,
                    SkipReason* reason);
    void add_rows(const Chain& chain, const Rule& rule, int64_t relation_id,
                  std::vector<RestrictionRow>* rows) const;
    std::string via_path(const Chain& chain, size_t count) const;

    const RoutableWays& ways_;
    const Network& network_;
    std::vector<std::pair<int64_t, uint32_t>> way_index_;

    // The search for chains through via ways.
    uint32_t from_way_ = no_index;
    uint32_t to_way_ = no_index;
    std::vector<uint32_t> via_ways_;
    bool check_direction_ = true;
    Chain partial_;
    Chain found_;
    int solutions_ = 0;
    bool saw_ambiguous_ = false;
};

// The edge of way that arrives at (or leaves) vertex.  The way must have
// exactly one such edge: a way that ends at the vertex has one there, a
// way passing through it has two unless it is one-way.
Pick Mapper::pick_edge(uint32_t way, uint32_t vertex, bool arriving, uint32_t* edge) {
    // touches and usable keep two failures apart: the way is not at the vertex at all, or it is
    // there but closed in the needed direction. With check_direction_ off, each edge at the vertex
    // is usable. *edge holds the last usable edge and means something only with Pick::ok.
    bool touches = false;
    int usable = 0;
    for (uint32_t e = network_.way_first_edge[way]; e < network_.way_first_edge[way + 1]; ++e) {
        if (network_.edge_source[e] != vertex && network_.edge_target[e] != vertex) continue;
        touches = true;
        if (check_direction_ && !(arriving ? arrives(e, vertex) : leaves(e, vertex))) continue;
        ++usable;
        *edge = e;
    }
    if (!touches) return Pick::not_on_way;
    if (usable == 0) return Pick::wrong_direction;
    return usable == 1 ? Pick::ok : Pick::ambiguous;
}

// A via way travelled from end to end, along its node order or against it.
bool Mapper::walk_via_way(uint32_t way, bool along, std::vector<uint32_t>* edges,
                          std::vector<uint32_t>* after_vertex, uint32_t* entry) {
    if (check_direction_ && !(along ? ways_.forward[way] : ways_.backward[way])) return false;
    uint32_t first = network_.way_first_edge[way];
    uint32_t end = network_.way_first_edge[way + 1];
    // Going against the node order, the walk enters at the target of the last edge.
    uint32_t at = along ? network_.edge_source[first] : network_.edge_target[end - 1];
    *entry = at;
    for (uint32_t i = 0; i < end - first; ++i) {
        // With edges 7, 8 and 9, travel along the way takes 7, 8, 9 and travel against it 9, 8, 7,
        // with source and target swapped.
        uint32_t e = along ? first + i : end - 1 - i;
        uint32_t start = along ? network_.edge_source[e] : network_.edge_target[e];
        if (start != at) return false;  // the way is cut by a missing node
        at = along ? network_.edge_target[e] : network_.edge_source[e];
        edges->push_back(e);
        after_vertex->push_back(at);
    }
    return true;
}

// Depth-first search over the orders and directions of the via ways. depth is the number of ways
// already placed, at_vertex the end of the chain so far, and bit i of used marks via_ways_[i] as
// placed. map() lets at most four via ways through, so the mask has room and there are at most 4!
// * 2^4 = 384 complete arrangements.
void Mapper::extend(size_t depth, uint32_t at_vertex, unsigned used) {
    if (depth == via_ways_.size()) {
        uint32_t to_edge = no_index;
        Pick pick = pick_edge(to_way_, at_vertex, false, &to_edge);
        saw_ambiguous_ |= pick == Pick::ambiguous;
        if (pick != Pick::ok) return;
        // The first chain is kept, but the count goes on, as find_chain() accepts a chain only if
        // it is the sole one.
        if (solutions_++ == 0) {
            found_ = partial_;
            found_.to_edge = to_edge;
        }
        return;
    }
    for (size_t i = 0; i < via_ways_.size(); ++i) {
        if (used & (1u << i)) continue;
        for (bool along : {true, false}) {
            size_t mark = partial_.edges.size();
            // Filled apart from partial_, because a walk that fails halfway leaves some edges
            // behind.
            std::vector<uint32_t> edges, after;
            uint32_t entry = no_index;
            if (walk_via_way(via_ways_[i], along, &edges, &after, &entry)) {
                bool joins = depth > 0 && entry == at_vertex;
                // The first via way has no chain to join yet. It fits if the from-way has exactly
                // one edge arriving at its entry, and that edge then starts the chain.
                if (depth == 0) {
                    uint32_t from_edge = no_index;
                    Pick pick = pick_edge(from_way_, entry, true, &from_edge);
                    saw_ambiguous_ |= pick == Pick::ambiguous;
                    if (pick == Pick::ok) {
                        partial_.edges.assign(1, from_edge);
                        partial_.after_vertex.assign(1, entry);
                        joins = true;
                    }
                }
                if (joins) {
                    partial_.edges.insert(partial_.edges.end(), edges.begin(), edges.end());
                    partial_.after_vertex.insert(partial_.after_vertex.end(), after.begin(),
                                                 after.end());
                    extend(depth + 1, partial_.after_vertex.back(), used | (1u << i));
                }
            }
            // Undoes this attempt before the next one. At depth 0 mark is 0, so the from-edge goes
            // too.
            partial_.edges.resize(mark);
            partial_.after_vertex.resize(mark);
        }
    }
}

// Finds the one chain from the from-way through the via (a vertex, or the
// via ways in any order) to the to-way.  Without one, tells why: a search
// that ignores one-way tags tells a closed direction from a gap.
bool Mapper::find_chain(uint32_t from_way, uint32_t via_vertex, uint32_t to_way, Chain* chain,
                        SkipReason* reason) {
    from_way_ = from_way;
    to_way_ = to_way;
    saw_ambiguous_ = false;
    // Only the first pass, which respects one-way tags, can succeed. The second ignores them and
    // serves just to choose the reason: if the members meet now, a closed direction was the
    // obstacle, otherwise they do not connect.
    for (bool check : {true, false}) {
        check_direction_ = check;
        solutions_ = 0;
        partial_ = Chain();
        if (via_ways_.empty()) {
            uint32_t from_edge = no_index;
            Pick pick = pick_edge(from_way, via_vertex, true, &from_edge);
            saw_ambiguous_ |= pick == Pick::ambiguous;
            if (pick == Pick::ok) {
                partial_.edges.assign(1, from_edge);
                partial_.after_vertex.assign(1, via_vertex);
                // With no via ways this goes straight to the to-edge check at the via vertex.
                extend(0, via_vertex, 0);
            }
        } else {
            extend(0, no_index, 0);
        }
        if (!check) break;
        if (solutions_ == 1) {
            *chain = found_;
            // The from-edge and the via edges count, the to-edge does not: a via way of four edges
            // makes a chain of five and fits, one of five edges makes six and is refused.
            if (chain->edges.size() <= max_via_path_edges) return true;
            *reason = SkipReason::chain_too_long;
            return false;
        }
        // More than one complete chain is ambiguous. With no chain, a from- or to-way that had
        // several usable edges at the vertex is the reason given.
        if (solutions_ > 1 || saw_ambiguous_) {
            *reason = solutions_ > 1 ? SkipReason::ambiguous : SkipReason::via_inside_way;
            return false;
        }
    }
    *reason = solutions_ > 0 || saw_ambiguous_ ? SkipReason::wrong_direction
                                               : SkipReason::not_connected;
    return false;
}

std::string Mapper::via_path(const Chain& chain, size_t count) const {
    std::string path;
    // Walks back from edge count - 1, as the path is written nearest first: for edge ids 10, 11,
    // 12 and a count of 2 it gives "11,10".
    for (size_t i = count; i-- > 0;) {
        if (!path.empty()) path += ',';
        path += std::to_string(network_.edge_id[chain.edges[i]]);
    }
    return path;
}

// no_*: the to-edge entered after the chain.  only_*: every other edge
// leaving a vertex of the chain, entered after the part of the chain
// that leads there.
void Mapper::add_rows(const Chain& chain, const Rule& rule, int64_t relation_id,
                      std::vector<RestrictionRow>* rows) const {
    auto add = [&](uint32_t target, size_t count) {
        rows->push_back({network_.edge_id[target], via_path(chain, count), relation_id, rule.value,
                         rule.condition, rule.has_condition});
    };
    if (!is_only(rule.value)) {
        add(chain.to_edge, chain.edges.size());
        return;
    }
    // Take from-edge 10, via edge 11 and to-edge 12. After 10, each other edge that leaves is
    // forbidden with path "10"; after 11, each one except 12 with path "11,10". An edge just
    // travelled gets a row as well if it can be left by the same vertex, which rules out turning
    // back.
    for (size_t i = 0; i < chain.edges.size(); ++i) {
        uint32_t vertex = chain.after_vertex[i];
        uint32_t next = i + 1 < chain.edges.size() ? chain.edges[i + 1] : chain.to_edge;
        for (uint32_t k = network_.vertex_first_incident[vertex];
             k < network_.vertex_first_incident[vertex + 1]; ++k) {
            uint32_t e = network_.incident_edge[k];
            if (e != next && leaves(e, vertex)) add(e, i + 1);
        }
    }
}

bool Mapper::map(const RestrictionRelation& relation, std::vector<RestrictionRow>* rows,
                 SkipReason* reason) {
    std::vector<Rule> rules;
    if (!read_rules(relation, &rules)) {
        *reason = SkipReason::unknown_value;
        return false;
    }

    std::vector<int64_t> from, to, via_ways;
    std::vector<int64_t> via_nodes;
    bool bad = relation.bad_member_type;
    for (const RelationMember& member : relation.members) {
        switch (member.role) {
        case MemberRole::from: from.push_back(member.ref); bad |= !member.is_way; break;
        case MemberRole::to: to.push_back(member.ref); bad |= !member.is_way; break;
        case MemberRole::via: (member.is_way ? via_ways : via_nodes).push_back(member.ref); break;
        }
    }
    // Several from-ways are accepted only if each rule is no_entry, several to-ways only if each
    // is no_exit. read_rules() never succeeds with an empty list, so all_of cannot hold for want
    // of rules.
    bool all_entry = std::all_of(rules.begin(), rules.end(), [](const Rule& r) { return r.value == "no_entry"; });
    bool all_exit = std::all_of(rules.begin(), rules.end(), [](const Rule& r) { return r.value == "no_exit"; });
    bad |= from.empty() || to.empty() || (from.size() > 1 && !all_entry) ||
           (to.size() > 1 && !all_exit);
    // The via is either exactly one node or one or more ways: one node gives 1 + 0, three ways
    // give 0 + 1. Both kinds together, two nodes or no via at all miss 1.
    bad |= via_nodes.size() + (via_ways.empty() ? 0 : 1) != 1;
    if (bad) {
        *reason = SkipReason::bad_members;
        return false;
    }

    auto resolve = [&](const std::vector<int64_t>& ids, std::vector<uint32_t>* out) {
        for (int64_t id : ids) {
            out->push_back(way_of(id));
            if (out->back() == no_index) return false;
        }
        return true;
    };
    std::vector<uint32_t> from_ways, to_ways;
    // Left over from the previous relation otherwise, since the mapper is reused.
    via_ways_.clear();
    if (!resolve(from, &from_ways) || !resolve(to, &to_ways) || !resolve(via_ways, &via_ways_)) {
        *reason = SkipReason::missing_member;
        return false;
    }
    // Each via way adds at least one edge to the from-edge.
    if (via_ways_.size() + 1 > max_via_path_edges) {
        *reason = SkipReason::chain_too_long;
        return false;
    }
    // Stays no_index for via ways; find_chain() then does not use it.
    uint32_t via_vertex = no_index;
    if (!via_nodes.empty()) {
        via_vertex = network_.vertex_of_node(via_nodes[0]);
        if (via_vertex == no_index) {
            *reason = SkipReason::not_connected;
            return false;
        }
    }

    // Rows gather here first, so that a from/to pair that fails after others have succeeded leaves
    // the caller's rows untouched.
    std::vector<RestrictionRow> relation_rows;
    for (uint32_t from_way : from_ways) {
        for (uint32_t to_way : to_ways) {
            Chain chain;
            if (!find_chain(from_way, via_vertex, to_way, &chain, reason)) return false;
            for (const Rule& rule : rules) add_rows(chain, rule, relation.osm_id, &relation_rows);
        }
    }
    rows->insert(rows->end(), std::make_move_iterator(relation_rows.begin()),
                 std::make_move_iterator(relation_rows.end()));
    return true;
}

}  // namespace

const char* skip_reason_text(SkipReason reason) {
    switch (reason) {
    case SkipReason::missing_member: return "member missing from the file or not routable";
    case SkipReason::bad_members: return "wrong members (roles, types or counts)";
    case SkipReason::unknown_value: return "unknown restriction value";
    case SkipReason::not_connected: return "members do not meet at the via";
    case SkipReason::via_inside_way: return "from/to way does not start or end at the via node";
    case SkipReason::ambiguous: return "members connect in more than one way";
    case SkipReason::wrong_direction: return "one-way streets make the turn impossible";
    case SkipReason::chain_too_long: return "more than five edges from the from-way to the to-way";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

void map_restrictions(const std::vector<RestrictionRelation>& relations, const RoutableWays& ways,
                      const Network& network, RestrictionResult* result) {
    Mapper mapper(ways, network);
    for (const RestrictionRelation& relation : relations) {
        // map() sets the reason on each path that returns false, so this is only a starting value.
        SkipReason reason = SkipReason::bad_members;
        if (mapper.map(relation, &result->rows, &reason)) {
            ++result->loaded_relations;
        } else {
            result->skipped[static_cast<size_t>(reason)].push_back(relation.osm_id);
        }
    }
    // Stable, so rows with the same target stay in the order of their relations and the same input
    // gives the same table.
    std::stable_sort(result->rows.begin(), result->rows.end(),
                     [](const RestrictionRow& a, const RestrictionRow& b) {
                         return a.target_id < b.target_id;
                     });
    for (auto& ids : result->skipped) std::sort(ids.begin(), ids.end());
}

}  // namespace velmora_osm
