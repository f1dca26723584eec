/*
 * The generated networks are shared with the server-level benchmark,
 * which loads them from the CSV files: the same options must give the
 * same network, and the files must load back to the same records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid_network.h"

namespace
{

// The chains are on unless a test turns them off; the other options keep their defaults.
GridNetwork grid(int32_t side, uint64_t seed, bool chains = true)
{
    GridNetworkOptions options;
    options.side = side;
    options.seed = seed;
    options.two_edge_chains = chains;
    return make_grid_network(options);
}

// Compares raw bytes, padding included, which suits edges as the generator returns them. Records
// that were sorted or copied one by one need a comparison field by field. The size is checked
// first, so memcmp never runs past the shorter list.
bool same_edges(const std::vector<edge> &a, const std::vector<edge> &b)
{
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(edge)) == 0);
}

std::string csv_text(bool (*write)(FILE *, const GridNetwork &), const GridNetwork &network)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    EXPECT_TRUE(write(out, network));
    // Closing the stream brings buffer and size up to date, so the text may only be read
    // afterwards. The buffer then belongs to the caller and is freed once copied.
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    size_t from = 0;
    // Text after the last newline is dropped: "a\nb" gives one line, "a\nb\n" two. The line counts
    // checked below therefore also require the files to end with a newline.
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        result.push_back(text.substr(from, at - from));
    return result;
}

bool shares_node(const edge &a, const edge &b)
{
    return a.source == b.source || a.source == b.target || a.target == b.source || a.target == b.target;
}

/* Rows that follow a row sharing a node with it. */
double share_of_linked_rows(const std::vector<edge> &rows)
{
    size_t linked = 0;
    // Starts at 1, as the first row has none before it; the divisor is the number of neighbouring
    // pairs. At least two rows are needed.
    for (size_t i = 1; i < rows.size(); ++i)
        linked += shares_node(rows[i - 1], rows[i]) ? 1 : 0;
    return static_cast<double>(linked) / static_cast<double>(rows.size() - 1);
}

TEST(GridNetwork, LayoutsReorderTheRowsOnly)
{
    const GridNetwork network = grid(30, 5);
    for (GridLayout layout : kAllGridLayouts)
    {
        SCOPED_TRACE(grid_layout_name(layout));
        GridLayout parsed;
        // Each name must lead back to the layout it came from.
        ASSERT_TRUE(parse_grid_layout(grid_layout_name(layout), &parsed));
        EXPECT_EQ(parsed, layout);
        if (layout == GridLayout::kShuffled)
            continue; /* new ids too: shuffle_grid_network's own test */
        GridNetwork laid_out = lay_out_grid_network(network, layout, 9);
        // Sizes are settled first, because the byte comparison below reads as many records from
        // both lists.
        ASSERT_EQ(laid_out.restrictions.size(), network.restrictions.size());
        EXPECT_EQ(memcmp(laid_out.restrictions.data(), network.restrictions.data(),
                         network.restrictions.size() * sizeof(restriction)),
                  0);
        EXPECT_EQ(laid_out.start_vertex, network.start_vertex);
        EXPECT_EQ(laid_out.end_vertex, network.end_vertex);
        // The generator numbers its edges in row order, so sorting by id undoes the layout and
        // lines both lists up index by index.
        std::sort(laid_out.edges.begin(), laid_out.edges.end(),
                  [](const edge &a, const edge &b) { return a.id < b.id; });
        /* Field by field: a copied record need not keep its padding. */
        ASSERT_EQ(laid_out.edges.size(), network.edges.size());
        for (size_t i = 0; i < network.edges.size(); ++i)
        {
            const edge &a = laid_out.edges[i], &b = network.edges[i];
            ASSERT_TRUE(a.id == b.id && a.source == b.source && a.target == b.target && a.cost == b.cost &&
                        a.reverse_cost == b.reverse_cost)
                << "edge " << b.id;
        }
    }
    GridLayout unknown;
    // A name that belongs to no layout has to be refused, not mapped to a default.
    EXPECT_FALSE(parse_grid_layout("by-colour", &unknown));
}

/* Each order as its name says: how often a row shares a node with the row
 * before it tells a table that walks the network from one that does not. */
TEST(GridNetwork, LayoutsOrderTheRowsAsNamed)
{
    const int32_t side = 40;
    const GridNetwork network = grid(side, 5);
    struct Expected
    {
        GridLayout layout;
        double min_linked, max_linked;
    };
    // With side 40 there are 2 * 40 * 39 = 3120 rows and so 3119 neighbouring pairs. Two passes
    // over 40 streets each way break at most 79 times, which leaves about 0.975 linked and
    // explains the lower bound of 0.94. The bounds are inclusive, and looser where the order
    // depends more on chance.
    const Expected cases[] = {
        {GridLayout::kRows, 0.45, 0.55},   /* east, south, east, ...: every other pair */
        {GridLayout::kTwoPass, 0.94, 1.0}, /* breaks only between streets */
        {GridLayout::kStreetName, 0.94, 1.0},
        {GridLayout::kWayId, 0.75, 0.95}, /* breaks between ways of 2 to 12 edges */
        {GridLayout::kClustered, 0.45, 0.9},
        {GridLayout::kRandomRows, 0.0, 0.05},
        {GridLayout::kShuffled, 0.0, 0.05},
    };
    for (const Expected &c : cases)
    {
        SCOPED_TRACE(grid_layout_name(c.layout));
        const double linked = share_of_linked_rows(lay_out_grid_network(network, c.layout, 9).edges);
        EXPECT_GE(linked, c.min_linked);
        EXPECT_LE(linked, c.max_linked);
    }
    /* Two passes: every east-west edge before every north-south one. */
    const std::vector<edge> two_pass = lay_out_grid_network(network, GridLayout::kTwoPass, 9).edges;
    // Each of the 40 rows has 39 edges running east-west, 1560 in all.
    const size_t east_west = static_cast<size_t>(side) * (side - 1);
    // Vertices are numbered along the rows, so the ends differ by 1 on an east-west edge and by 40
    // on a north-south one. Comparing for equality checks both halves: the first 1560 rows must be
    // the one kind and the rest the other.
    for (size_t i = 0; i < two_pass.size(); ++i)
        ASSERT_EQ(std::abs(two_pass[i].source - two_pass[i].target) == 1, i < east_west) << "row " << i;
}

TEST(GridNetwork, SameOptionsSameNetwork)
{
    // Two networks from one seed and a third from the next: the third shows that the seed has an
    // effect, without which the equality checks would prove little.
    GridNetwork a = grid(40, 7), b = grid(40, 7), c = grid(40, 8);
    EXPECT_TRUE(same_edges(a.edges, b.edges));
    ASSERT_EQ(a.restrictions.size(), b.restrictions.size());
    EXPECT_EQ(memcmp(a.restrictions.data(), b.restrictions.data(),
                     a.restrictions.size() * sizeof(restriction)),
              0);
    EXPECT_FALSE(same_edges(a.edges, c.edges));
}

TEST(GridNetwork, LayoutOfTheGrid)
{
    // Side 2 is the smallest case, with four vertices and four edges, all of which touch a corner.
    for (int32_t side : {2, 3, 10, 31})
    {
        GridNetwork n = grid(side, 3);
        // Side 3 has 3 * 2 edges east-west and as many north-south, 12 together.
        ASSERT_EQ(n.edges.size(), static_cast<size_t>(2 * side * (side - 1))) << side;
        const int32_t far_corner = side * side - 1;
        for (size_t i = 0; i < n.edges.size(); ++i)
        {
            const edge &e = n.edges[i];
            // Ids run from 1 without gaps. The tests below rely on this when they find an edge at
            // index id - 1.
            EXPECT_EQ(e.id, static_cast<int32_t>(i) + 1);
            // Sorted because an edge may be stored in either direction.
            int32_t low = std::min(e.source, e.target), high = std::max(e.source, e.target);
            // The remainder test excludes pairs that only look adjacent: with side 3, vertices 2
            // and 3 differ by 1, but 3 begins the next row.
            bool neighbours = (high == low + 1 && high % side != 0) || high == low + side;
            EXPECT_TRUE(neighbours && low >= 0 && high <= far_corner) << e.source << "-" << e.target;
            EXPECT_TRUE(e.cost >= 1.0 && e.cost < 100.0);
            // A reverse cost of -1 marks a one-way edge; anything else must lie in the same range
            // as the forward cost.
            EXPECT_TRUE(e.reverse_cost == -1.0 || (e.reverse_cost >= 1.0 && e.reverse_cost < 100.0));
            // Vertex 0 can only be the lower end of an edge and the far corner only the higher
            // one, so one comparison for each suffices.
            bool at_corner = low == 0 || high == far_corner;
            EXPECT_TRUE(!at_corner || e.reverse_cost != -1.0) << "corner edges stay two-way";
        }
        EXPECT_EQ(n.start_vertex, 0);
        EXPECT_EQ(n.end_vertex, far_corner);
        const edge &first = n.edges[n.start_edge_id - 1], &last = n.edges[n.end_edge_id - 1];
        EXPECT_TRUE(first.source == 0 || first.target == 0);
        EXPECT_TRUE(last.source == far_corner || last.target == far_corner);
    }
}

TEST(GridNetwork, RestrictionsAreTurnsAtOneIntersection)
{
    GridNetwork n = grid(60, 5);
    size_t chains = 0;
    // Gives the vertex where two edges meet, or -1. Two different edges of a grid share at most
    // one vertex, so the first match is the only one.
    auto shared_vertex = [&](int32_t a_id, int32_t b_id) {
        const edge &a = n.edges[a_id - 1], &b = n.edges[b_id - 1];
        if (a.source == b.source || a.source == b.target)
            return a.source;
        if (a.target == b.source || a.target == b.target)
            return a.target;
        return -1;
    };
    for (const restriction &r : n.restrictions)
    {
        int vias = via_length(r);
        // Has to end the test on failure, as the branch below reads via[1] and treats all other
        // rules as having one via edge.
        ASSERT_TRUE(vias == 1 || vias == 2);
        EXPECT_NE(r.target_id, r.via[0]);
        int32_t at = shared_vertex(r.target_id, r.via[0]);
        // The lower bound also rejects -1, the result for edges that do not meet.
        EXPECT_TRUE(at > 0 && at < n.end_vertex) << "no rule at either corner";
        EXPECT_TRUE(r.to_cost == kForbiddenTurnCost || (r.to_cost >= 20.0 && r.to_cost < 200.0));
        if (vias == 2)
        {
            ++chains;
            EXPECT_NE(r.via[1], r.via[0]);
            // The second via edge must join the first, so that the chain can be travelled, though
            // not necessarily at the intersection of the turn.
            EXPECT_GE(shared_vertex(r.via[0], r.via[1]), 0);
        }
        else
        {
            // Once a chain has been seen, no rule with a single via edge may follow. The
            // comparison at the end needs this order.
            EXPECT_EQ(chains, 0u) << "the chains come last";
        }
    }
    // Without any chain the checks on them would pass unseen.
    EXPECT_GT(chains, 0u);
    // Turning the chains off must change neither the edges nor the single-via rules, so the
    // shorter list has to equal the beginning of the longer one.
    GridNetwork without = grid(60, 5, false);
    EXPECT_TRUE(same_edges(n.edges, without.edges));
    ASSERT_EQ(without.restrictions.size(), n.restrictions.size() - chains);
    EXPECT_EQ(memcmp(without.restrictions.data(), n.restrictions.data(),
                     without.restrictions.size() * sizeof(restriction)),
              0);
}

// The long-chain variant is the same network plus a tail of chains of 2 to
// 5 via edges at about the asked share of the intersections, each a walk
// into the intersection where its target leaves, never straight back.
TEST(GridNetwork, LongChainsAreWalksAddedAtTheEnd)
{
    GridNetworkOptions options;
    options.side = 60;
    options.seed = 5;
    const GridNetwork plain = make_grid_network(options);
    options.long_chain_share = 0.05;
    const GridNetwork n = make_grid_network(options);
    EXPECT_TRUE(same_edges(plain.edges, n.edges));
    ASSERT_GT(n.restrictions.size(), plain.restrictions.size());
    // The rules of the plain network must come first and unchanged; the loop below takes all that
    // follows them as added.
    EXPECT_EQ(memcmp(plain.restrictions.data(), n.restrictions.data(),
                     plain.restrictions.size() * sizeof(restriction)),
              0);
    const size_t added = n.restrictions.size() - plain.restrictions.size();
    const size_t intersections = 60 * 60;
    // A share of 0.05 of 3600 intersections is 180 chains. The draw is random, so from 109 to 251
    // are accepted.
    EXPECT_GT(added, intersections * 3 / 100);
    EXPECT_LT(added, intersections * 7 / 100);
    int lengths[TRSP_MAX_VIA + 1] = {};
    auto meets = [&](int32_t a_id, int32_t b_id) {
        const edge &a = n.edges[a_id - 1], &b = n.edges[b_id - 1];
        return a.source == b.source || a.source == b.target || a.target == b.source || a.target == b.target;
    };
    for (size_t k = plain.restrictions.size(); k < n.restrictions.size(); ++k)
    {
        const restriction &r = n.restrictions[k];
        const int vias = via_length(r);
        // Ends the test on a length out of range, before the length is used as an index into the
        // counters.
        ASSERT_TRUE(vias >= 2 && vias <= 5);
        ++lengths[vias];
        // via[0] is the edge directly before the target, so these two must meet; the inner loop
        // then checks each further link of the walk.
        EXPECT_TRUE(meets(r.target_id, r.via[0]));
        for (int j = 0; j + 1 < vias; ++j)
        {
            EXPECT_NE(r.via[j], r.via[j + 1]);
            EXPECT_TRUE(meets(r.via[j], r.via[j + 1]));
        }
        EXPECT_TRUE(r.to_cost == kForbiddenTurnCost || (r.to_cost >= 20.0 && r.to_cost < 200.0));
    }
    // All four lengths must occur, or the checks above would not have covered them.
    for (int vias = 2; vias <= 5; ++vias)
        EXPECT_GT(lengths[vias], 0) << vias << " via edges";
}

TEST(GridNetwork, CsvLoadsBackToTheSameRecords)
{
    GridNetwork n = grid(30, 11);
    // The lambda captures nothing and so converts to the plain function pointer that csv_text
    // takes.
    std::vector<std::string> edge_lines = lines(
        csv_text([](FILE *out, const GridNetwork &g) { return write_edges_csv(out, g.edges); }, n));
    // One line more than there are records, for the heading.
    ASSERT_EQ(edge_lines.size(), n.edges.size() + 1);
    EXPECT_EQ(edge_lines[0], "id,source,target,cost,reverse_cost");
    for (size_t i = 0; i < n.edges.size(); ++i)
    {
        edge e;
        ASSERT_EQ(sscanf(edge_lines[i + 1].c_str(), "%d,%d,%d,%lf,%lf", &e.id, &e.source, &e.target, &e.cost,
                         &e.reverse_cost),
                  5);
        // Costs are compared exactly, so the file must carry enough digits for each double to be
        // read back unchanged.
        EXPECT_TRUE(e.id == n.edges[i].id && e.source == n.edges[i].source && e.target == n.edges[i].target &&
                    e.cost == n.edges[i].cost && e.reverse_cost == n.edges[i].reverse_cost)
            << edge_lines[i + 1];
    }

    std::vector<std::string> rule_lines = lines(
        csv_text([](FILE *out, const GridNetwork &g) { return write_restrictions_csv(out, g.restrictions); },
                 n));
    ASSERT_EQ(rule_lines.size(), n.restrictions.size() + 1);
    EXPECT_EQ(rule_lines[0], "target_id,via_path,to_cost");
    for (size_t i = 0; i < n.restrictions.size(); ++i)
    {
        const restriction &r = n.restrictions[i];
        std::string via = std::to_string(r.via[0]);
        // Networks from grid() have one or two via edges to a rule, so no longer list needs to be
        // built.
        if (via_length(r) == 2)
            via += "," + std::to_string(r.via[1]);
        char expected_start[64];
        snprintf(expected_start, sizeof expected_start, "%d,\"%s\",", r.target_id, via.c_str());
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        ASSERT_EQ(rule_lines[i + 1].rfind(expected_start, 0), 0u) << rule_lines[i + 1];
        // What follows the prefix is the cost alone, and it too must come back exactly.
        double cost = strtod(rule_lines[i + 1].c_str() + strlen(expected_start), nullptr);
        EXPECT_EQ(cost, r.to_cost);
    }
}

}  // namespace
