/*
 * city_streets.cpp
 *
 * The streets along the grid lines, split into ways of one to five
 * blocks, with their tags; roundabouts, slip lanes at big crossings, and
 * motorways crossing on bridges with links at interchanges.
 */
#include "city_builder.h"

#include <algorithm>
#include <cmath>

namespace
{

// Weights are relative; pick adds them up, so entries can be added without rebalancing the others.
struct Choice
{
    double weight;
    const char *value;
};

template <size_t N>
const char *pick(const Choice (&choices)[N], RandomStream &rng)
{
    double total = 0;
    for (const Choice &c : choices)
        total += c.weight;
    double r = rng.unit() * total;
    for (const Choice &c : choices)
    {
        if (r < c.weight)
            return c.value;
        r -= c.weight;
    }
    // Reached only when rounding leaves a remainder after the last weight.
    return choices[N - 1].value;
}

}  // namespace

/* maxspeed as mappers write it: mostly plain km/h, then mph, zone and
 * country codes, words, and a few values no router can read. */
std::string CityBuilder::maxspeed_for(StreetClass cls, RandomStream &rng)
{
    // One row per StreetClass in enum order, lowest first; a new class needs a row here and an
    // entry in both share tables of tag_street.
    static const int speeds[][3] = {{30, 20, 50}, {50, 30, 70}, {50, 30, 60},
                                    {50, 60, 40}, {50, 60, 70}, {80, 70, 100}};
    // "kmh", "mph" and "kmh_unit" are markers that get replaced by a number below. The other
    // strings are written out as they are.
    static const Choice forms[] = {{68, "kmh"},     {8, "mph"},       {2, "kmh_unit"},   {6, "DE:urban"},
                                   {2, "DE:rural"}, {3, "DE:zone30"}, {1, "DE:zone:30"}, {1, "RU:urban"},
                                   {2, "walk"},     {1, "none"},      {1, "signals"},    {1, "variable"},
                                   {2, "50;30"},    {1, "fast"},      {1, "30 kmh"}};
    static const int mph[] = {20, 25, 30, 35, 40};
    const std::string form = pick(forms, rng);
    // Drawn even when the form turns out to be a word. Moving it into the branches would shift the
    // later draws and so change the rest of the city for a given seed.
    const int kmh = speeds[cls][rng.below(3)];
    if (form == "kmh")
    {
        count("maxspeed number");
        return std::to_string(kmh);
    }
    if (form == "kmh_unit")
    {
        count("maxspeed km/h");
        return std::to_string(kmh) + " km/h";
    }
    if (form == "mph")
    {
        count("maxspeed mph");
        return std::to_string(mph[rng.below(5)]) + " mph";
    }
    // The colon separates codes such as "DE:urban" from words such as "walk" or "50;30" in the
    // feature counts.
    if (form.find(':') != std::string::npos)
        count("maxspeed zone or country code");
    else
        count("maxspeed word or unreadable");
    return form;
}

/* The one-way forms, in about the shares mappers use them. */
void CityBuilder::oneway_for(double share, RandomStream &rng)
{
    static const Choice forms[] = {{72, "yes"}, {4, "true"}, {6, "1"}, {12, "-1"}, {2, "reversible"}};
    // Most two-way streets say nothing about it; about 4 percent carry an explicit "no".
    if (!rng.chance(share))
    {
        if (rng.chance(0.04))
            way_tag("oneway", "no");
        return;
    }
    const char *form = pick(forms, rng);
    way_tag("oneway", form);
    // Reversible streets have no fixed direction for bicycles to be exempt from. For the others,
    // 30 percent get the bicycle exception and 10 percent of the rest, 7 percent overall, the
    // lane.
    if (std::string(form) != "reversible")
    {
        if (rng.chance(0.30))
            way_tag("oneway:bicycle", "no");
        else if (rng.chance(0.10))
            way_tag("cycleway", "opposite_lane");
    }
}

// Tags the way that is still open, so it must be called before close_way. restricted is true if
// any segment of the way takes part in a planned restriction.
void CityBuilder::tag_street(StreetClass cls, const std::string &name, bool restricted, RandomStream &rng)
{
    static const double maxspeed_share[] = {0.25, 0.20, 0.40, 0.55, 0.70, 0.80};
    static const double oneway_share[] = {0.12, 0.05, 0.08, 0.08, 0.06, 0.03};
    const bool living = cls == kResidential && rng.chance(0.015);
    way_tag("highway", living ? "living_street" : street_class_name(cls));
    if (rng.chance(0.97))
        way_tag("name", name);
    // The number comes from the length of the name, so all ways of one line agree: 12 characters
    // give 100 + 84 = 184, 20 give 100 + 140 % 90 = 150.
    if (cls >= kPrimary)
        way_tag("ref", (cls == kTrunk ? "B " : "L ") + std::to_string(100 + name.size() * 7 % 90));
    if (!living && rng.chance(maxspeed_share[cls]))
        way_tag("maxspeed", maxspeed_for(cls, rng));
    /* Ways that restrictions name stay two-way and open, as they are at
     * most real restrictions. */
    if (!restricted && !living)
        oneway_for(oneway_share[cls], rng);
    if (cls >= kSecondary && rng.chance(0.6))
        way_tag("lanes", std::to_string(2 + rng.below(3)));
    if (rng.chance(0.5))
        way_tag("surface", rng.chance(0.9) ? "asphalt" : "paving_stones");
    if (rng.chance(0.4))
        way_tag("lit", "yes");
    if (rng.chance(0.3))
        way_tag("sidewalk", "both");
    if (rng.chance(0.005))
    {
        way_tag("bridge", "yes");
        way_tag("layer", "1");
    }
    if (cls >= kPrimary && rng.chance(0.08))
        way_tag("bicycle", "no");
    if (cls == kTrunk && rng.chance(0.5))
        way_tag("foot", "no");
    // Access tags go to about 3 percent of residential and unclassified ways. Restricted ways are
    // left out, since a closed member way would make the restriction pointless.
    if (restricted || cls > kUnclassified || !rng.chance(0.03))
        return;
    // Several cases close a street with a general key and open it again for one mode, so a reader
    // has to let the more specific key win.
    switch (rng.below(9))
    {
    case 0: way_tag("motor_vehicle", "destination"); break;
    case 1: way_tag("access", "destination"); break;
    case 2:
        way_tag("access", "no");
        way_tag("motor_vehicle", "yes");
        break;
    case 3:
        way_tag("access", "no");
        way_tag("bus", "yes");
        way_tag("psv", "yes");
        break;
    case 4: way_tag("motorcar", "no"); break;
    case 5:
        way_tag("vehicle", "no");
        way_tag("bicycle", "yes");
        break;
    case 6: way_tag("access", "private"); break;
    case 7:
        way_tag("motor_vehicle", "no");
        way_tag("bicycle", "yes");
        break;
    default: way_tag("access", "yes"); break;
    }
}

void CityBuilder::make_streets()
{
    for (int line = 0; line < side_; line++)
    {
        make_line(true, line);
        make_line(false, line);
    }
}

/* One grid line: its segments in order, a new way wherever the line must
 * or may break. */
void CityBuilder::make_line(bool horizontal, int line)
{
    // The forward arm of one crossing and the backward arm of the next are the two ends of the
    // same segment.
    const int forward = horizontal ? 0 : 1, backward = forward + 2;
    const StreetClass cls = line_class(horizontal, line);
    const std::string &name = horizontal ? row_name_[line] : col_name_[line];
    const auto &boundary = horizontal ? row_boundary_ : col_boundary_;
    bool open = false, restricted = false;
    int blocks = 0;
    // Tags first, then closes, as the tags belong to the open way. Does nothing when no way is
    // open, so it can be called at gaps and at the end of the line alike.
    auto close = [&]() {
        if (!open)
            return;
        tag_street(cls, name, restricted, street_rng_);
        street_ways_.push_back(close_way());
        open = false;
    };
    for (int step = 0; step + 1 < side_; step++)
    {
        const uint32_t x = horizontal ? at(line, step) : at(step, line);
        const uint32_t y = neighbour(x, forward);
        const uint32_t segment = arm_segment(x, forward);
        // A gap ends the way, and the next segment that exists starts a new one. seg_way_ is not
        // set for the gap, so users must check seg_omitted_ first, as make_routes does.
        if (seg_omitted_[segment])
        {
            close();
            continue;
        }
        // A roundabout always splits the line, because the arms on either side end at different
        // ring nodes. A random boundary splits with a chance of 35 percent, and for certain after
        // five blocks. At kNoBoundary the way runs on, even beyond five.
        if (open &&
            (roundabout_[x] || boundary[x] == kForcedBoundary ||
             (boundary[x] == kRandomBoundary && (blocks >= 5 || street_rng_.chance(0.35)))))
            close();
        if (!open)
        {
            // Only a new way adds its starting node; a continued one already has it as the end of
            // the previous segment.
            way_node(arm_end_node(x, forward));
            open = true;
            restricted = false;
            blocks = 0;
        }
        for (uint32_t k = 0; k < seg_shape_count_[segment]; k++)
            way_node(seg_shape_first_[segment] + k);
        way_node(arm_end_node(y, backward));
        // The way is still open here, but its index is already fixed. Restrictions and routes look
        // their member ways up through this array.
        seg_way_[segment] = current_way();
        restricted = restricted || seg_restricted_[segment];
        blocks++;
    }
    close();
}

void CityBuilder::make_roundabouts()
{
    for (uint32_t x = 0; x < roundabout_.size(); x++)
    {
        if (!roundabout_[x])
            continue;
        // Nine references to eight ring nodes: k = 8 wraps round to the first node, which closes
        // the ring.
        for (uint32_t k = 0; k <= 8; k++)
            way_node(node_of_[x] + k % 8);
        // The ring takes the higher class of the two streets that meet there.
        const StreetClass cls = std::max(row_class_[row_of(x)], col_class_[col_of(x)]);
        way_tag("highway", street_class_name(cls));
        way_tag("junction", street_rng_.chance(0.92) ? "roundabout" : "circular");
        // About 85 percent of the rings have no oneway tag, so a router must derive the direction
        // from the junction tag.
        if (street_rng_.chance(0.15))
            way_tag("oneway", "yes");
        if (street_rng_.chance(0.3))
            way_tag("name", col_name_[col_of(x)] + " Circle");
        if (street_rng_.chance(0.2))
            way_tag("maxspeed", "30");
        close_way();
    }
}

/* A right-turn slip lane in some corners of crossings of two big streets. */
void CityBuilder::make_slip_lanes()
{
    for (uint32_t x = 0; x < roundabout_.size(); x++)
    {
        const StreetClass a = row_class_[row_of(x)], b = col_class_[col_of(x)];
        // Crossings with a planned restriction are skipped, as a slip lane would lead traffic
        // around the very node the restriction is about.
        if (roundabout_[x] || used_[x] || a < kSecondary || b < kSecondary || !interior(x, 1))
            continue;
        for (int arm = 0; arm < 4; arm++)
        {
            // The next arm counterclockwise is a right turn: in from the east heading west, right
            // is north, arm 0 to arm 1.
            const int next = (arm + 1) % 4;
            if (!arm_exists(x, arm) || !arm_exists(x, next) || !street_rng_.chance(0.3))
                continue;
            const uint32_t from = arm_shape_near(x, arm), to = arm_shape_near(x, next);
            static const double dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
            way_node(from);
            // The middle node lies 14 m out along both arms, in the corner between them: arms 0
            // and 1 give (+14, +14), arms 3 and 0 give (+14, -14).
            way_node(add_node(pos_x_[x] + 14 * (dx[arm] + dx[next]), pos_y_[x] + 14 * (dy[arm] + dy[next])));
            way_node(to);
            // The link takes the lower class of the two streets.
            way_tag("highway", std::string(street_class_name(std::min(a, b))) + "_link");
            way_tag("oneway", "yes");
            close_way();
        }
    }
}

void CityBuilder::make_motorways()
{
    for (int line = 0; line + 1 < side_; line++)
    {
        if (line % 64 == 40)
        {
            make_motorway(true, line);
            make_motorway(false, line);
        }
    }
}

/* Two carriageways between grid lines `line` and `line + 1`, on bridges
 * over every crossing street, split every six blocks; at every 16th
 * crossing an interchange of four links to the streets on either side. */
void CityBuilder::make_motorway(bool horizontal, int line)
{
    // The carriageways get nodes of their own and share none with the streets they cross, so the
    // links are the sole connection between the two.
    std::vector<uint32_t> lanes[2];
    for (int step = 0; step < side_; step++)
    {
        const uint32_t a = horizontal ? at(line, step) : at(step, line);
        const uint32_t b = horizontal ? at(line + 1, step) : at(step, line + 1);
        // Midway between the facing crossings of the two lines, so the motorway follows the warp
        // of the grid. The lanes lie 9 m to either side of that point.
        const double mx = (pos_x_[a] + pos_x_[b]) / 2, my = (pos_y_[a] + pos_y_[b]) / 2;
        for (int lane = 0; lane < 2; lane++)
        {
            const double off = lane == 0 ? -9.0 : 9.0;
            lanes[lane].push_back(add_node(mx + (horizontal ? 0 : off), my + (horizontal ? off : 0)));
        }
    }
    const std::string ref = "A " + std::to_string(10 + line % 89);
    auto tag_motorway = [&]() {
        way_tag("highway", "motorway");
        way_tag("ref", ref);
        // The tag is often left out, so the node order has to match the direction of travel in any
        // case.
        if (street_rng_.chance(0.6))
            way_tag("oneway", "yes");
        way_tag("lanes", "3");
        if (street_rng_.chance(0.7))
            way_tag("maxspeed", street_rng_.chance(0.4) ? "none" : "120");
    };
    for (int lane = 0; lane < 2; lane++)
    {
        for (int start = 0; start + 1 < side_; start += 6)
        {
            // Consecutive ways share the node at end, which keeps the carriageway connected. With
            // side 50 the last way runs from 48 to 49 only.
            const int end = std::min(start + 6, side_ - 1);
            for (int k = start; k <= end; k++)
            {
                /* Lane 0 runs forward, lane 1 back. */
                const int step = lane == 0 ? k : side_ - 1 - k;
                way_node(lanes[lane][static_cast<size_t>(step)]);
            }
            tag_motorway();
            close_way();
        }
    }
    /* The arms of the crossings on either side that face the motorway. */
    const int below_arm = horizontal ? 1 : 0, above_arm = below_arm + 2;
    // Interchanges at steps 8, 24, 40 and so on. Starting at 8 and stopping before the last step
    // keeps step - 1 and step + 1 inside the lane arrays.
    for (int step = 8; step + 1 < side_; step += 16)
    {
        const uint32_t below = horizontal ? at(line, step) : at(step, line);
        const uint32_t above = horizontal ? at(line + 1, step) : at(step, line + 1);
        // Lane 0 is left one step before the crossing and joined one step after it. Lane 1 runs
        // the other way, so its exit is at step + 1 and its entry at step - 1. Each pair lists the
        // nodes in driving direction, which the oneway tag below depends on.
        const uint32_t links[4][2] = {{lanes[0][step - 1], arm_end_node(below, below_arm)},
                                      {arm_end_node(below, below_arm), lanes[0][step + 1]},
                                      {lanes[1][step + 1], arm_end_node(above, above_arm)},
                                      {arm_end_node(above, above_arm), lanes[1][step - 1]}};
        for (const auto &link : links)
        {
            way_node(link[0]);
            way_node(link[1]);
            way_tag("highway", "motorway_link");
            way_tag("oneway", "yes");
            close_way();
        }
    }
}
