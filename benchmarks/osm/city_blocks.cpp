/*
 * city_blocks.cpp
 *
 * What lies inside a block: driveways, parking aisles and alleys,
 * footways and the other minor ways (most of them joined to the streets
 * around the block), buildings, now and then a park or some other land
 * use, and points of interest.
 */
#include "city_builder.h"

#include <cmath>

// Visits the (side_ - 1) x (side_ - 1) blocks row by row, each known by its lower left
// intersection. Positions and segment shapes must exist by then, because the ways made here start
// at street shape nodes. The order of the walk is the order in which nodes and ways are made, and
// the id step keeps that order within a tile.
void CityBuilder::make_blocks()
{
    for (int row = 0; row + 1 < side_; row++)
        for (int col = 0; col + 1 < side_; col++)
            make_block(row, col);
}

/* A random shape node of the segment, kNone when nothing may join it. */
uint32_t CityBuilder::attach_node(uint32_t segment)
{
    // An omitted segment has no shape nodes, so its count of 0 must not reach below(). Nothing is
    // drawn from the stream in this case.
    if (seg_omitted_[segment] || seg_no_attach_[segment])
        return kNone;
    return seg_shape_first_[segment] + block_rng_.below(seg_shape_count_[segment]);
}

// A way is built in a fixed order: its nodes, its tags, then close_way, which turns whatever was
// added since the last close into one way. So crossing and spur give up before their first
// way_node call when there is no street to join, and the caller can simply skip its tags.
void CityBuilder::make_block(int row, int col)
{
    RandomStream &rng = block_rng_;
    // Sides 0 and 2 face each other, as do 1 and 3, and crossing relies on that. The four arms are
    // inside the grid because row + 1 and col + 1 are below side_, but a segment may still be
    // omitted.
    const uint32_t sides[4] = {arm_segment(at(row, col), 0) /* bottom */,
                               arm_segment(at(row, col + 1), 1) /* right */,
                               arm_segment(at(row + 1, col), 0) /* top */,
                               arm_segment(at(row, col), 1) /* left */};
    double x = 0, y = 0;
    auto node_at = [&](double u, double v) {
        block_point(row, col, u, v, x, y);
        return add_node(x, y);
    };
    auto name = [&]() { return rng.chance(0.5) ? row_name_[row] : col_name_[col]; };
    /* A way from one side of the block across to the opposite side. */
    auto crossing = [&](bool across_rows, int inner) {
        const uint32_t a = attach_node(sides[across_rows ? 0 : 3]);
        const uint32_t b = attach_node(sides[across_rows ? 2 : 1]);
        if (a == kNone || b == kNone)
            return false;
        way_node(a);
        const double across = rng.between(0.3, 0.7);
        for (int k = 1; k <= inner; k++)
        {
            // Divides the block evenly: with inner = 2, t is 1/3 and then 2/3, while the other
            // coordinate stays at across.
            const double t = static_cast<double>(k) / (inner + 1);
            way_node(across_rows ? node_at(across, t) : node_at(t, across));
        }
        way_node(b);
        return true;
    };
    /* A dead end into the block from one of its sides. */
    auto spur = [&](int inner) {
        // One side is tried and no other is taken if it is unusable, so fewer spurs come out than
        // the chances further down suggest.
        const uint32_t a = attach_node(sides[rng.below(4)]);
        if (a == kNone)
            return kNone;
        way_node(a);
        const double u0 = rng.between(0.3, 0.7), v0 = rng.between(0.3, 0.7);
        uint32_t last = a;
        for (int k = 1; k <= inner; k++)
        {
            // With the largest start, 0.7, and three steps this reaches u = 0.85 and v = 0.82,
            // still inside the block.
            last = node_at(u0 + 0.05 * k, v0 + 0.04 * k);
            way_node(last);
        }
        return last;
    };

    for (int t = 0; t < 2; t++)
    {
        if (!rng.chance(0.31))
            continue;
        // One draw settles the form: below 0.20 an alley through the block, from there to 0.45 a
        // dead end with a parking aisle, above 0.95 a dead end with a turning circle, and in
        // between a plain dead end.
        const double kind = rng.unit();
        if (kind < 0.20)
        {
            if (!crossing(true, 1))
                continue;
            way_tag("highway", "service");
            way_tag("service", "alley");
            if (rng.chance(0.1))
                way_tag("name", name() + " Alley");
            close_way();
            continue;
        }
        const uint32_t end = spur(2);
        if (end == kNone)
            continue;
        way_tag("highway", "service");
        if (rng.chance(0.6))
            way_tag("service", "driveway");
        // The bounds are cumulative: 30% private, 3% destination, 2% customers, 1% delivery, 2%
        // permissive, 1% no, and 61% without an access tag.
        const double access = rng.unit();
        if (access < 0.30)
            way_tag("access", "private");
        else if (access < 0.33)
            way_tag("access", "destination");
        else if (access < 0.35)
            way_tag("access", "customers");
        else if (access < 0.36)
            way_tag("access", "delivery");
        else if (access < 0.38)
            way_tag("access", "permissive");
        else if (access < 0.39)
        {
            // In OpenStreetMap the more specific motor_vehicle tag overrides access, so this way
            // is closed in general yet open to motor vehicles.
            way_tag("access", "no");
            way_tag("motor_vehicle", "yes");
        }
        close_way();
        if (kind < 0.45)
        {
            /* A parking aisle: a loop starting and ending at the driveway's end. */
            const double u0 = rng.between(0.3, 0.6), v0 = rng.between(0.3, 0.6);
            // Using the driveway's own node is what connects the two ways; a new node at the same
            // place would not. Repeating it at the end closes the loop.
            way_node(end);
            way_node(node_at(u0 + 0.15, v0 + 0.10));
            way_node(node_at(u0 + 0.25, v0 + 0.25));
            way_node(node_at(u0 + 0.10, v0 + 0.30));
            way_node(end);
            way_tag("highway", "service");
            way_tag("service", "parking_aisle");
            if (rng.chance(0.5))
                way_tag("oneway", "yes");
            close_way();
        }
        else if (kind > 0.95)
        {
            tag_node(end, "highway", "turning_circle");
        }
    }

    if (rng.chance(0.27))
    {
        if (rng.chance(0.7) ? crossing(false, 2) : (spur(3) != kNone))
        {
            way_tag("highway", "footway");
            if (rng.chance(0.15))
                way_tag("bicycle", rng.chance(0.5) ? "yes" : "designated");
            if (rng.chance(0.2))
                way_tag("surface", "paving_stones");
            // way_nodes is one flat list for all ways, and way_node_first gives the place where
            // this one starts. Both crossing and spur begin with the attached node, so that entry
            // is a shape node of the street.
            const uint32_t way = close_way();
            /* Where the footway meets the street. */
            tag_node(city_.way_nodes[city_.way_node_first[way]], "highway", "crossing");
        }
    }

    if (rng.chance(0.24))
    {
        // Cumulative bounds again: path 25%, cycleway 17%, steps 8%, track 8%, pedestrian 8%,
        // living street 12%, unclassified 10%, residential 12%. These are shares of the attempts;
        // one that finds no street to join adds nothing.
        const double kind = rng.unit();
        if (kind < 0.25)
        {
            if (spur(3) != kNone)
            {
                way_tag("highway", "path");
                if (rng.chance(0.2))
                    way_tag("bicycle", "designated");
                if (rng.chance(0.2))
                    way_tag("foot", "designated");
                close_way();
            }
        }
        else if (kind < 0.42)
        {
            if (crossing(false, 2))
            {
                way_tag("highway", "cycleway");
                if (rng.chance(0.2))
                    way_tag("oneway", "yes");
                if (rng.chance(0.3))
                    way_tag("foot", "yes");
                close_way();
            }
        }
        else if (kind < 0.50)
        {
            if (spur(1) != kNone)
            {
                way_tag("highway", "steps");
                way_tag("incline", "up");
                close_way();
            }
        }
        else if (kind < 0.58)
        {
            if (spur(3) != kNone)
            {
                way_tag("highway", "track");
                way_tag("tracktype", "grade2");
                if (rng.chance(0.4))
                    way_tag("motor_vehicle", rng.chance(0.75) ? "agricultural" : "forestry");
                close_way();
            }
        }
        else if (kind < 0.66)
        {
            if (crossing(true, 1))
            {
                way_tag("highway", "pedestrian");
                if (rng.chance(0.5))
                    way_tag("name", name() + " Mall");
                if (rng.chance(0.2))
                    way_tag("bicycle", "yes");
                close_way();
            }
        }
        else if (kind < 0.78)
        {
            if (crossing(false, 1))
            {
                way_tag("highway", "living_street");
                way_tag("name", name() + " Court");
                close_way();
            }
        }
        else if (kind < 0.88)
        {
            if (crossing(true, 2))
            {
                way_tag("highway", "unclassified");
                if (rng.chance(0.8))
                    way_tag("name", name() + " Passage");
                close_way();
            }
        }
        else
        {
            const uint32_t end = spur(2);
            if (end != kNone)
            {
                way_tag("highway", "residential");
                way_tag("name", name() + " Close");
                close_way();
                // Node tags are kept in a list of their own, so this can follow close_way.
                tag_node(end, "highway", "turning_circle");
            }
        }
    }
    make_buildings_and_pois(row, col);
}

void CityBuilder::make_buildings_and_pois(int row, int col)
{
    RandomStream &rng = block_rng_;
    double x = 0, y = 0;
    for (int t = 0; t < 3; t++)
    {
        if (!rng.chance(0.28))
            continue;
        const double u = rng.between(0.15, 0.85), v = rng.between(0.15, 0.85);
        block_point(row, col, u, v, x, y);
        // half is the distance in metres from the centre to a corner, not half a side: four
        // corners with half = 10 give sides of about 14.1 m.
        const double half = rng.between(5, 11), turn = rng.between(0, M_PI / 2);
        const int corners = rng.chance(0.6) ? 4 : 5 + static_cast<int>(rng.below(6));
        // This is the index the next add_node call will return, noted now so that the ring can end
        // on its first node.
        const uint32_t first = static_cast<uint32_t>(city_.nodes());
        for (int k = 0; k < corners; k++)
        {
            const double a = turn + k * 2 * M_PI / corners;
            way_node(add_node(x + half * std::cos(a), y + half * std::sin(a)));
        }
        way_node(first);
        static const char *const kinds[] = {"yes",   "yes",   "yes",   "yes",         "yes",
                                            "house", "house", "house", "residential", "apartments"};
        // Repeated entries act as weights: yes 5 in 10, house 3 in 10, the other two 1 in 10 each.
        way_tag("building", kinds[rng.below(10)]);
        if (rng.chance(0.6))
        {
            way_tag("addr:housenumber", std::to_string(1 + rng.below(180)));
            way_tag("addr:street", row_name_[row]);
        }
        if (rng.chance(0.3))
            way_tag("building:levels", std::to_string(1 + rng.below(8)));
        close_way();
    }

    if (rng.chance(0.02))
    {
        static const char *const uses[] = {"grass", "residential", "commercial", "industrial", "retail"};
        const uint32_t first = static_cast<uint32_t>(city_.nodes());
        const double corner[][2] = {{0.05, 0.05}, {0.5, 0.02}, {0.95, 0.05}, {0.95, 0.95}, {0.05, 0.95}};
        for (const auto &c : corner)
        {
            block_point(row, col, c[0], c[1], x, y);
            way_node(add_node(x, y));
        }
        way_node(first);
        const char *use = uses[rng.below(5)];
        if (rng.chance(0.2))
        {
            /* Drawn as a multipolygon: the tags are on the relation. */
            const uint32_t way = close_way();
            // The member needs the index that close_way returns, so the way is closed first. It
            // carries no tags, hence close_way counts no landuse for it.
            member('w', way, "outer");
            relation_tag("type", "multipolygon");
            relation_tag("landuse", use);
            close_relation();
            count("multipolygon");
        }
        else
        {
            way_tag("landuse", use);
            close_way();
        }
    }

    if (rng.chance(0.8))
    {
        static const char *const pois[][2] = {{"amenity", "cafe"},    {"amenity", "restaurant"},
                                              {"amenity", "bench"},   {"amenity", "school"},
                                              {"shop", "bakery"},     {"shop", "supermarket"},
                                              {"amenity", "parking"}, {"natural", "tree"}};
        block_point(row, col, rng.between(0.1, 0.9), rng.between(0.1, 0.9), x, y);
        const uint32_t node = add_node(x, y);
        const auto &poi = pois[rng.below(8)];
        tag_node(node, poi[0], poi[1]);
        // Converting to std::string compares the text, not the pointers. Trees and benches stay
        // unnamed, and for them the last chance is not drawn.
        if (std::string(poi[1]) != "tree" && std::string(poi[1]) != "bench" && rng.chance(0.6))
            tag_node(node, "name", "Place " + std::to_string(row) + "-" + std::to_string(col));
    }
}
