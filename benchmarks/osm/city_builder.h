/*
 * city_builder.h
 *
 * The state shared by the steps that make a synthetic city (streets,
 * blocks, restrictions, ids).  Internal to the generator.
 *
 * The city is a grid of side x side intersections, block_m apart, warped
 * a little.  Intersection x = row * side + col.  A segment is the street
 * between two neighbouring intersections: horizontal segment
 * row * (side - 1) + col joins (row, col) and (row, col + 1); vertical
 * segment h_count + col * (side - 1) + row joins (row, col) and
 * (row + 1, col).  Arms of an intersection are numbered counterclockwise
 * from east: 0 east, 1 north, 2 west, 3 south.
 */
#ifndef VELMORA_CITY_BUILDER_H
#define VELMORA_CITY_BUILDER_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "random_stream.h"
#include "synthetic_city.h"

constexpr uint32_t kNone = UINT32_MAX;

/* Street classes of the grid lines, lowest first. */
enum StreetClass : uint8_t
{
    kResidential,
    kUnclassified,
    kTertiary,
    kSecondary,
    kPrimary,
    kTrunk
};

const char *street_class_name(StreetClass c);

/* How the streets of one line may be split into ways at an intersection. */
enum Boundary : uint8_t
{
    kRandomBoundary,
    kForcedBoundary,
    kNoBoundary
};

struct PlannedRestriction
{
    enum Shape : uint8_t
    {
        kViaNode,
        kViaWays
    } shape;
    /* What is wrong with it, on purpose (empty: nothing). */
    std::string broken;
    std::string value;              /* no_left_turn, only_straight_on, ... */
    std::vector<uint32_t> chain;    /* via node, or the via ways' intersections in order */
    std::vector<uint8_t> from_arms; /* arms at chain.front() */
    std::vector<uint8_t> to_arms;   /* arms at chain.back() */
};

class CityBuilder
{
public:
    CityBuilder(const CityOptions &options, int side);
    SyntheticCity build();

private:
    /* --- records --- */
    uint32_t str(const std::string &s);
    uint32_t add_node(double x, double y);
    void tag_node(uint32_t node, const std::string &key, const std::string &value);
    void way_node(uint32_t node) { city_.way_nodes.push_back(node); }
    void way_tag(const std::string &key, const std::string &value);
    uint32_t close_way();
    uint32_t current_way() const { return static_cast<uint32_t>(city_.way_node_first.size() - 1); }
    void member(char type, uint32_t index, const std::string &role);
    void external_member(char type, int64_t id, const std::string &role);
    void relation_tag(const std::string &key, const std::string &value);
    void close_relation();
    void count(const std::string &feature) { city_.features[feature]++; }

    /* --- the grid --- */
    uint32_t at(int row, int col) const { return static_cast<uint32_t>(row * side_ + col); }
    int row_of(uint32_t x) const { return static_cast<int>(x) / side_; }
    int col_of(uint32_t x) const { return static_cast<int>(x) % side_; }
    /* The neighbour across an arm, or kNone at the edge. */
    uint32_t neighbour(uint32_t x, int arm) const;
    /* The segment leaving x through an arm, or kNone. */
    uint32_t arm_segment(uint32_t x, int arm) const;
    bool arm_exists(uint32_t x, int arm) const;
    /* The node where streets through an arm of x end: x's own node, or on a roundabout the ring node facing that arm. */
    uint32_t arm_end_node(uint32_t x, int arm) const;
    /* The shape node of the arm's segment nearest to x. */
    uint32_t arm_shape_near(uint32_t x, int arm) const;
    bool interior(uint32_t x, int margin) const;
    StreetClass line_class(bool horizontal, int line) const
    {
        return horizontal ? row_class_[line] : col_class_[line];
    }

    /* --- the steps, in order --- */
    void plan_lines();
    void plan_intersections();
    void plan_restrictions();
    bool plan_one_restriction(const std::string &kind);
    void make_intersection_nodes();
    void make_segment_shapes();
    void make_streets();
    void make_line(bool horizontal, int line);
    void tag_street(StreetClass cls, const std::string &name, bool restricted, RandomStream &rng);
    void make_roundabouts();
    void make_slip_lanes();
    void make_motorways();
    void make_motorway(bool horizontal, int line);
    void make_blocks();
    void make_block(int row, int col);
    uint32_t attach_node(uint32_t segment);
    void make_buildings_and_pois(int row, int col);
    void assign_node_and_way_ids();
    void make_restrictions();
    void emit_restriction(const PlannedRestriction &plan);
    void make_routes();
    void assign_relation_ids();

    /* A point of block (row, col) at fractions (u, v) of its width and height. */
    void block_point(int row, int col, double u, double v, double &x, double &y) const;
    std::string maxspeed_for(StreetClass cls, RandomStream &rng);
    void oneway_for(double share, RandomStream &rng);

    CityOptions options_;
    int side_;
    double block_m_ = 110.0;
    uint32_t h_count_; /* horizontal segments */
    SyntheticCity city_;
    std::unordered_map<std::string, uint32_t> string_index_;
    std::vector<std::pair<uint32_t, CityTag>> node_tag_list_;
    std::vector<uint32_t> node_tile_;
    std::vector<int64_t> way_tile_;

    RandomStream layout_rng_, street_rng_, block_rng_, restriction_rng_, id_rng_;

    std::vector<StreetClass> row_class_, col_class_;
    std::vector<std::string> row_name_, col_name_;
    std::vector<double> pos_x_, pos_y_; /* per intersection, metres */
    std::vector<uint8_t> roundabout_;
    std::vector<uint8_t> row_boundary_, col_boundary_;
    std::vector<uint8_t> used_;     /* taken by a planned restriction */
    std::vector<uint32_t> node_of_; /* per intersection: own node or first ring node */
    std::vector<uint8_t> seg_omitted_, seg_no_attach_, seg_restricted_;
    std::vector<uint32_t> seg_shape_first_;
    std::vector<uint8_t> seg_shape_count_;
    std::vector<uint32_t> seg_way_;
    std::vector<uint32_t> street_ways_; /* every way made along a grid line */
    std::vector<PlannedRestriction> plans_;
    size_t valid_made_ = 0; /* valid restrictions made so far */
};

#endif /* VELMORA_CITY_BUILDER_H */
