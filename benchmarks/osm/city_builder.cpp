/*
 * city_builder.cpp
 *
 * The records (interned strings, nodes, ways, relations), the grid and
 * its intersections, the order of the steps, and the ids.
 */
#include "city_builder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{

// Length of a degree of latitude; add_node scales it by a cosine for longitude.
constexpr double kMetresPerDegree = 111320.0;
constexpr double kOriginLat = 52.40;
constexpr double kOriginLon = 13.10;
/* Ids are handed out by tiles of this many blocks a side. */
constexpr double kTileBlocks = 16.0;

// The 30 words and 5 kinds give 150 different names before plan_lines has to add a number.
const char *const kAvenueNames[] = {"Linden", "Oak",      "Maple",   "Cedar",    "Elm",    "Birch",
                                    "Willow", "Chestnut", "Aspen",   "Poplar",   "Hazel",  "Alder",
                                    "Rowan",  "Spruce",   "Juniper", "Magnolia", "Laurel", "Holly",
                                    "Ivy",    "Hawthorn", "Harbor",  "Market",   "Mill",   "Church",
                                    "School", "Station",  "Bridge",  "Canal",    "Garden", "Park"};
const char *const kAvenueKinds[] = {"Avenue", "Road", "Boulevard", "Lane", "Way"};

// 11, 12 and 13 take "th" in spite of their last digit, and so do 111 to 113, because the test is
// on n % 100. Thus 21 gives 21st but 111 gives 111th.
std::string ordinal(int n)
{
    const int tens = n % 100;
    const char *suffix = "th";
    if (tens < 11 || tens > 13)
    {
        switch (n % 10)
        {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    return std::to_string(n) + suffix;
}

}  // namespace

// The enum value is the index, so the table must list the names in the order of StreetClass,
// lowest class first. Other code relies on that order too, in comparisons such as >= kTertiary.
const char *street_class_name(StreetClass c)
{
    static const char *const names[] = {"residential", "unclassified", "tertiary",
                                        "secondary",   "primary",      "trunk"};
    return names[c];
}

// Lines, streets, blocks, restrictions and ids have a random stream each, the last four forked
// from the first, so layout_rng_ has to be initialised before them. h_count_ is the number of
// segments along rows; there are as many along columns, numbered after them.
CityBuilder::CityBuilder(const CityOptions &options, int side)
    : options_(options),
      side_(side),
      h_count_(static_cast<uint32_t>(side * (side - 1))),
      layout_rng_(options.seed),
      street_rng_(layout_rng_.fork(1)),
      block_rng_(layout_rng_.fork(2)),
      restriction_rng_(layout_rng_.fork(3)),
      id_rng_(layout_rng_.fork(4))
{
    // The offset lists hold one entry more than there are records: record i runs from first[i] up
    // to, but not including, first[i + 1]. The leading 0 starts record 0.
    city_.way_node_first.push_back(0);
    city_.way_tag_first.push_back(0);
    city_.relation_member_first.push_back(0);
    city_.relation_tag_first.push_back(0);
}

// The steps depend on their order. Classes are chosen before the roundabouts and gaps that depend
// on them, and shape nodes exist before the blocks attach to them. Node and way ids cover what has
// been made when they are assigned, so a later step must not add nodes or ways; relation ids wait
// until the routes are done.
SyntheticCity CityBuilder::build()
{
    plan_lines();
    plan_intersections();
    plan_restrictions();
    make_intersection_nodes();
    make_segment_shapes();
    make_streets();
    make_roundabouts();
    make_slip_lanes();
    make_motorways();
    make_blocks();
    assign_node_and_way_ids();
    make_restrictions();
    make_routes();
    assign_relation_ids();

    // Nodes can be tagged at any time and in any order, so their tags are grouped here. A stable
    // sort keeps the tags of one node in the order they were added.
    std::stable_sort(node_tag_list_.begin(), node_tag_list_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Tags of node n are counted in slot n + 1, and the running sum turns counts into offsets.
    // Three nodes with 1, 0 and 2 tags give 0, 1, 0, 2 and then 0, 1, 1, 3.
    city_.node_tag_first.assign(city_.nodes() + 1, 0);
    for (const auto &entry : node_tag_list_)
    {
        city_.node_tag_first[entry.first + 1]++;
        city_.node_tags.push_back(entry.second);
    }
    std::partial_sum(city_.node_tag_first.begin(), city_.node_tag_first.end(), city_.node_tag_first.begin());
    // The result is moved out of the member, so a builder can be used for one build only.
    return std::move(city_);
}

/* ---------------------------------------------------------------- records */

uint32_t CityBuilder::str(const std::string &s)
{
    // Equal strings share one index, which is also the position in city_.strings; as strings are
    // appended, earlier indices stay valid.
    auto found = string_index_.find(s);
    if (found != string_index_.end())
        return found->second;
    const auto index = static_cast<uint32_t>(city_.strings.size());
    city_.strings.push_back(s);
    string_index_.emplace(s, index);
    return index;
}

uint32_t CityBuilder::add_node(double x, double y)
{
    // x and y are metres east and north of the origin. The cosine is taken at the origin's
    // latitude for the whole city, about 0.61, so a degree of longitude is some 67.9 km everywhere
    // and columns do not lean with the latitude.
    const double lat = kOriginLat + y / kMetresPerDegree;
    const double lon = kOriginLon + x / (kMetresPerDegree * std::cos(kOriginLat * M_PI / 180.0));
    // Stored in units of 1e-7 degree: even 180 degrees is 1.8e9, which fits in an int32_t.
    city_.node_lat.push_back(static_cast<int32_t>(std::lround(lat * 1e7)));
    city_.node_lon.push_back(static_cast<int32_t>(std::lround(lon * 1e7)));
    const double tile_m = kTileBlocks * block_m_;
    // One spare tile on either side takes points that the warp pushes past the grid, and the + 1
    // below shifts indices to match. With side_ = 40 there are 3 + 2 = 5 tiles a side, and x = -10
    // falls in tile 0. Points farther out are clamped to the edge.
    const int tiles = static_cast<int>(std::ceil(side_ / kTileBlocks)) + 2;
    const int tx = std::clamp(static_cast<int>(std::floor(x / tile_m)) + 1, 0, tiles - 1);
    const int ty = std::clamp(static_cast<int>(std::floor(y / tile_m)) + 1, 0, tiles - 1);
    node_tile_.push_back(static_cast<uint32_t>(ty * tiles + tx));
    return static_cast<uint32_t>(city_.node_lat.size() - 1);
}

void CityBuilder::tag_node(uint32_t node, const std::string &key, const std::string &value)
{
    node_tag_list_.push_back({node, CityTag{str(key), str(value)}});
}

void CityBuilder::way_tag(const std::string &key, const std::string &value)
{
    city_.way_tags.push_back(CityTag{str(key), str(value)});
}

// The open way consists of the nodes and tags added since the last offsets were stored; pushing
// the new ends closes it. It must have at least one node, as the first one decides its tile.
uint32_t CityBuilder::close_way()
{
    const uint32_t way = current_way();
    // Access and road tags are counted with their value, buildings and land use by key alone.
    for (uint32_t t = city_.way_tag_first.back(); t < city_.way_tags.size(); t++)
    {
        const std::string &key = city_.strings[city_.way_tags[t].key];
        const std::string &value = city_.strings[city_.way_tags[t].value];
        if (key == "highway" || key == "oneway" || key == "junction" || key == "access" ||
            key == "motor_vehicle" || key == "motorcar" || key == "vehicle" || key == "bicycle" ||
            key == "oneway:bicycle")
            count(key + "=" + value);
        else if (key == "building" || key == "landuse")
            count(key);
    }
    way_tile_.push_back(node_tile_[city_.way_nodes[city_.way_node_first.back()]]);
    city_.way_node_first.push_back(static_cast<uint32_t>(city_.way_nodes.size()));
    city_.way_tag_first.push_back(static_cast<uint32_t>(city_.way_tags.size()));
    return way;
}

void CityBuilder::member(char type, uint32_t index, const std::string &role)
{
    // The flag false marks index as a position in this city's own lists, while external_member
    // stores an id as given, with the flag true.
    city_.relation_members.push_back(CityMember{type, false, str(role), index});
}

void CityBuilder::external_member(char type, int64_t id, const std::string &role)
{
    city_.relation_members.push_back(CityMember{type, true, str(role), id});
}

void CityBuilder::relation_tag(const std::string &key, const std::string &value)
{
    city_.relation_tags.push_back(CityTag{str(key), str(value)});
}

void CityBuilder::close_relation()
{
    // Both offsets are pushed even if nothing was added, so the two lists stay in step with the
    // relations.
    city_.relation_member_first.push_back(static_cast<uint32_t>(city_.relation_members.size()));
    city_.relation_tag_first.push_back(static_cast<uint32_t>(city_.relation_tags.size()));
}

/* ------------------------------------------------------------------- grid */

uint32_t CityBuilder::neighbour(uint32_t x, int arm) const
{
    // Arms run counter-clockwise from the east: 0 east, 1 north, 2 west, 3 south. Rows grow
    // northwards, columns eastwards.
    const int row = row_of(x), col = col_of(x);
    static const int dcol[] = {1, 0, -1, 0};
    static const int drow[] = {0, 1, 0, -1};
    const int r = row + drow[arm], c = col + dcol[arm];
    if (r < 0 || c < 0 || r >= side_ || c >= side_)
        return kNone;
    return at(r, c);
}

uint32_t CityBuilder::arm_segment(uint32_t x, int arm) const
{
    // Row segments come first, n to a row, then column segments, n to a column. With side_ = 6 (n
    // = 5, h_count_ = 30), the intersection at row 2, column 3 has segment 13 to the east, 12 to
    // the west, 47 to the north and 46 to the south.
    const int row = row_of(x), col = col_of(x);
    const uint32_t n = static_cast<uint32_t>(side_ - 1);
    switch (arm)
    {
    case 0: return col + 1 < side_ ? row * n + col : kNone;
    case 2: return col > 0 ? row * n + col - 1 : kNone;
    case 1: return row + 1 < side_ ? h_count_ + col * n + row : kNone;
    default: return row > 0 ? h_count_ + col * n + row - 1 : kNone;
    }
}

bool CityBuilder::arm_exists(uint32_t x, int arm) const
{
    // The test for kNone must come first, since kNone is no index into seg_omitted_.
    const uint32_t segment = arm_segment(x, arm);
    return segment != kNone && !seg_omitted_[segment];
}

uint32_t CityBuilder::arm_end_node(uint32_t x, int arm) const
{
    // A roundabout has eight consecutive nodes 45 degrees apart, starting in the east, so the
    // arms, 90 degrees apart, meet every second one: arm 1 is at node + 2.
    return roundabout_[x] ? node_of_[x] + static_cast<uint32_t>(2 * arm) : node_of_[x];
}

uint32_t CityBuilder::arm_shape_near(uint32_t x, int arm) const
{
    // The arm must exist: neither a border arm nor an omitted segment is caught here, and neither
    // has a shape node to return.
    const uint32_t segment = arm_segment(x, arm);
    /* x is the start of its east and north segments, the end of the others. */
    return arm <= 1 ? seg_shape_first_[segment] : seg_shape_first_[segment] + seg_shape_count_[segment] - 1;
}

bool CityBuilder::interior(uint32_t x, int margin) const
{
    const int row = row_of(x), col = col_of(x);
    return row >= margin && col >= margin && row < side_ - margin && col < side_ - margin;
}

void CityBuilder::block_point(int row, int col, double u, double v, double &x, double &y) const
{
    const uint32_t a = at(row, col), b = at(row, col + 1), c = at(row + 1, col), d = at(row + 1, col + 1);
    // Bilinear blend of the four corners: u runs along the row, v along the column, and the
    // weights add up to 1. At (0.5, 0.5) it is the mean of the corners. Shapes thus follow the
    // warped grid.
    x = (1 - u) * (1 - v) * pos_x_[a] + u * (1 - v) * pos_x_[b] + (1 - u) * v * pos_x_[c] + u * v * pos_x_[d];
    y = (1 - u) * (1 - v) * pos_y_[a] + u * (1 - v) * pos_y_[b] + (1 - u) * v * pos_y_[c] + u * v * pos_y_[d];
}

/* Classes and names of the grid lines: every 4th line a tertiary street,
 * every 8th secondary, every 32nd primary (one in four of those a trunk
 * road); a tenth of the rest unclassified. */
void CityBuilder::plan_lines()
{
    const int offset = static_cast<int>(layout_rng_.below(8));
    for (int pass = 0; pass < 2; pass++)
    {
        auto &classes = pass == 0 ? row_class_ : col_class_;
        auto &names = pass == 0 ? row_name_ : col_name_;
        for (int line = 0; line < side_; line++)
        {
            const int k = line + offset;
            StreetClass cls = kResidential;
            // Tested from the rarest down, because 64 is also a multiple of 32, 8 and 4.
            if (k % 128 == 64)
                cls = kTrunk;
            else if (k % 32 == 0)
                cls = kPrimary;
            else if (k % 8 == 0)
                cls = kSecondary;
            else if (k % 4 == 0)
                cls = kTertiary;
            else if (layout_rng_.chance(0.10))
                cls = kUnclassified;
            classes.push_back(cls);
            if (pass == 0)
            {
                names.push_back(ordinal(line + 1) + " Street");
            }
            else
            {
                const size_t word = static_cast<size_t>(line) % (sizeof kAvenueNames / sizeof *kAvenueNames);
                const size_t kind = static_cast<size_t>(line) / (sizeof kAvenueNames / sizeof *kAvenueNames);
                std::string name = kAvenueNames[word];
                name += " ";
                name += kAvenueKinds[kind % (sizeof kAvenueKinds / sizeof *kAvenueKinds)];
                if (kind >= sizeof kAvenueKinds / sizeof *kAvenueKinds)
                    name += " " + std::to_string(kind / (sizeof kAvenueKinds / sizeof *kAvenueKinds) + 1);
                names.push_back(name);
            }
        }
    }
}

/* Positions (a grid warped by two slow waves, each intersection jittered),
 * roundabouts, and the few residential segments that are missing. */
void CityBuilder::plan_intersections()
{
    const size_t count = static_cast<size_t>(side_) * side_;
    pos_x_.resize(count);
    pos_y_.resize(count);
    roundabout_.assign(count, 0);
    row_boundary_.assign(count, kRandomBoundary);
    col_boundary_.assign(count, kRandomBoundary);
    used_.assign(count, 0);
    for (int row = 0; row < side_; row++)
    {
        for (int col = 0; col < side_; col++)
        {
            const double x0 = col * block_m_, y0 = row * block_m_;
            const uint32_t x = at(row, col);
            // The shift in x depends on y0 alone, so neighbours in a row share it and their
            // distance in x differs from block_m_ by less than 24 m or so, from the jitter. The
            // same holds for y within a column.
            pos_x_[x] = x0 + 45.0 * std::sin(y0 / 1700.0) + layout_rng_.between(-12, 12);
            pos_y_[x] = y0 + 45.0 * std::sin(x0 / 2300.0) + layout_rng_.between(-12, 12);
            // Border intersections have fewer than four arms and never become roundabouts.
            if (row == 0 || col == 0 || row == side_ - 1 || col == side_ - 1)
                continue;
            const bool major = row_class_[row] >= kTertiary && col_class_[col] >= kTertiary;
            if (layout_rng_.chance(major ? 0.10 : 0.004))
                roundabout_[x] = 1;
        }
    }
    const size_t segments = 2 * static_cast<size_t>(h_count_);
    seg_omitted_.assign(segments, 0);
    seg_no_attach_.assign(segments, 0);
    seg_restricted_.assign(segments, 0);
    seg_way_.assign(segments, kNone);
    const uint32_t n = static_cast<uint32_t>(side_ - 1);
    for (uint32_t segment = 0; segment < segments; segment++)
    {
        const bool horizontal = segment < h_count_;
        const uint32_t local = horizontal ? segment : segment - h_count_;
        const int line = static_cast<int>(local / n);
        if (line_class(horizontal, line) == kResidential && layout_rng_.chance(0.03))
            seg_omitted_[segment] = 1;
    }
}

void CityBuilder::make_intersection_nodes()
{
    node_of_.resize(pos_x_.size());
    for (uint32_t x = 0; x < pos_x_.size(); x++)
    {
        const StreetClass top = std::max(row_class_[row_of(x)], col_class_[col_of(x)]);
        if (roundabout_[x])
        {
            const double radius = top >= kSecondary ? 22.0 : 12.0;
            // The eight nodes must be added in one run and in this order, because arm_end_node
            // computes their indices.
            node_of_[x] = static_cast<uint32_t>(city_.nodes());
            for (int k = 0; k < 8; k++)
                add_node(pos_x_[x] + radius * std::cos(k * M_PI / 4),
                         pos_y_[x] + radius * std::sin(k * M_PI / 4));
            continue;
        }
        node_of_[x] = add_node(pos_x_[x], pos_y_[x]);
        // Where the signal draw fails at a major intersection the stop sign still gets its chance,
        // so about 1.5% of those have one, against 2% elsewhere.
        if (top >= kSecondary && street_rng_.chance(0.25))
            tag_node(node_of_[x], "highway", "traffic_signals");
        else if (street_rng_.chance(0.02))
            tag_node(node_of_[x], "highway", "stop");
    }
}

/* One to three shape nodes along every segment, a little off the straight line. */
void CityBuilder::make_segment_shapes()
{
    const size_t segments = seg_omitted_.size();
    seg_shape_first_.assign(segments, 0);
    seg_shape_count_.assign(segments, 0);
    for (uint32_t segment = 0; segment < segments; segment++)
    {
        // Omitted segments keep a shape count of 0.
        if (seg_omitted_[segment])
            continue;
        const bool horizontal = segment < h_count_;
        const uint32_t local = horizontal ? segment : segment - h_count_;
        const int line = static_cast<int>(local / (side_ - 1)), step = static_cast<int>(local % (side_ - 1));
        const uint32_t a = horizontal ? at(line, step) : at(step, line);
        const uint32_t b = horizontal ? at(line, step + 1) : at(step + 1, line);
        const int shapes = 1 + static_cast<int>(street_rng_.below(3));
        const double bend = street_rng_.between(-5, 5);
        // The shape nodes are consecutive and run from a to b, which arm_shape_near and
        // attach_node depend on.
        seg_shape_first_[segment] = static_cast<uint32_t>(city_.nodes());
        seg_shape_count_[segment] = static_cast<uint8_t>(shapes);
        const double dx = pos_x_[b] - pos_x_[a], dy = pos_y_[b] - pos_y_[a];
        const double length = std::hypot(dx, dy);
        for (int k = 1; k <= shapes; k++)
        {
            const double t = static_cast<double>(k) / (shapes + 1);
            // The offset follows half a sine wave, zero at both ends. With three shapes and bend =
            // 4 it is 2.8, 4 and 2.8 m, taken at right angles to the segment, to its left when
            // positive.
            const double off = bend * std::sin(t * M_PI);
            const uint32_t node = add_node(pos_x_[a] + t * dx - off * dy / length,
                                           pos_y_[a] + t * dy + off * dx / length);
            if (street_rng_.chance(0.04))
                tag_node(node, "highway", "crossing");
        }
    }
}

/* Ids are sparse and follow tiles taken in a random order, within a tile
 * the order things were made, as years of mapping leave them. */
void CityBuilder::assign_node_and_way_ids()
{
    uint32_t tiles = 0;
    for (uint32_t t : node_tile_)
        tiles = std::max(tiles, t + 1);
    std::vector<uint32_t> tile_rank(tiles);
    std::iota(tile_rank.begin(), tile_rank.end(), 0);
    // Fisher-Yates shuffle on the id stream; std::shuffle would leave the exact result to the
    // library.
    for (uint32_t i = tiles; i > 1; i--)
        std::swap(tile_rank[i - 1], tile_rank[id_rng_.below(i)]);

    // Nodes and ways go through the same steps with the same tile_rank, so tiles follow one
    // another alike in both id ranges.
    auto assign = [&](const auto &tile_of, size_t count, std::vector<uint32_t> &order,
                      std::vector<int64_t> &ids, int64_t first, uint32_t gap, uint32_t jump) {
        order.resize(count);
        std::iota(order.begin(), order.end(), 0);
        // Indices start in order of creation, and the stable sort keeps them so within a tile.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return tile_rank[tile_of(a)] < tile_rank[tile_of(b)];
        });
        ids.assign(count, 0);
        int64_t id = first;
        for (size_t k = 0; k < count; k++)
        {
            // Entering another tile adds a large gap, up to jump, on top of the usual one.
            if (k > 0 && tile_of(order[k]) != tile_of(order[k - 1]))
                id += 1 + id_rng_.below(jump);
            // At least 1 is added, so ids are unique and rise along order.
            id += 1 + id_rng_.below(gap);
            ids[order[k]] = id;
        }
    };
    assign([&](uint32_t n) { return node_tile_[n]; }, city_.nodes(), city_.node_order, city_.node_id,
           26000000, 8, 3000000);
    assign([&](uint32_t w) { return way_tile_[w]; }, city_.ways(), city_.way_order, city_.way_id, 4000000, 4,
           200000);
}

void CityBuilder::assign_relation_ids()
{
    const size_t count = city_.relations();
    std::vector<uint32_t> shuffled(count);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    // Relations are shuffled one by one, without regard to tiles, and ids then rise along that
    // order.
    for (size_t i = count; i > 1; i--)
        std::swap(shuffled[i - 1], shuffled[id_rng_.below(static_cast<uint32_t>(i))]);
    city_.relation_id.assign(count, 0);
    int64_t id = 10000;
    for (uint32_t r : shuffled)
    {
        id += 1 + id_rng_.below(60);
        city_.relation_id[r] = id;
    }
    city_.relation_order = shuffled;
}

SyntheticCity make_synthetic_city(const CityOptions &options)
{
    /* About 2.95 ways per block; a city a little short of the asked size
     * is made again one line larger on each side. */
    int side = std::max(6, static_cast<int>(std::ceil(std::sqrt(options.ways / 2.95))) + 1);
    // For 10000 ways the estimate is a side of 60 lines, or 59 blocks. A failed try is thrown away
    // whole and a fresh builder starts again from the same seed; the city returned may have more
    // ways than asked for.
    for (;;)
    {
        SyntheticCity city = CityBuilder(options, side).build();
        if (city.ways() >= options.ways)
            return city;
        side++;
    }
}
