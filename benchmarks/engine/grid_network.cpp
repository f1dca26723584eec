/*
 * Builds a square grid network from a seed, puts it in other row orders or under other ids, and
 * writes it out as CSV. Edges are laid first and recorded per intersection by edge index; the
 * restriction passes then read that table to pick turns and walks that exist in the grid. Apart
 * from the long chains, the passes of one build share one random stream, so the number and order
 * of draws are part of the result. Layouts sort the rows by a key worked out from each edge's
 * place in the grid, which is read off its vertex ids, so they need the numbering the generator
 * gave.
 */
#include "grid_network.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>
#include <utility>

namespace
{

/*
 * splitmix64: tiny, fast and fully specified, so a (side, seed) pair gives
 * the same network with any compiler or standard library.
 */
class Random
{
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    // The state moves on by a fixed step at each call, so adding, dropping or reordering a single
    // draw changes every value drawn after it.
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    /* Uniform in [0, 1). */
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    double between(double low, double high) { return low + (high - low) * unit(); }

    /* Uniform in [0, n), n > 0. */
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * n) >> 32); }

private:
    uint64_t state_;
};

constexpr double kMinCost = 1.0;
constexpr double kMaxCost = 100.0;
constexpr double kOneWayShare = 0.10;
constexpr double kForbiddenShare = 0.05;
constexpr double kPenalisedShare = 0.05;
constexpr double kMinPenalty = 20.0;
constexpr double kMaxPenalty = 200.0;
// Sets how many chains are attempted: side 707 has 499849 intersections, which gives 499.
constexpr int32_t kIntersectionsPerChain = 1000;
constexpr int kMaxDegree = 4;

/* The edges at each intersection, by edge index, at most four each. */
struct Incidence
{
    // Slots fill from the front; those past the vertex's degree stay -1.
    std::vector<int32_t> edge_index; /* kMaxDegree slots per vertex */
    std::vector<uint8_t> degree;

    explicit Incidence(int32_t vertices)
        : edge_index(static_cast<size_t>(vertices) * kMaxDegree, -1),
          degree(static_cast<size_t>(vertices), 0)
    {
    }

    // There is no bounds check: a fifth edge at a vertex would land in the first slot of the next
    // one. A grid intersection has at most four neighbours, which keeps this within range.
    void add(int32_t vertex, int32_t index)
    {
        edge_index[static_cast<size_t>(vertex) * kMaxDegree + degree[vertex]++] = index;
    }

    int32_t at(int32_t vertex, uint32_t k) const
    {
        return edge_index[static_cast<size_t>(vertex) * kMaxDegree + k];
    }
};

// Every via slot is set to -1 first because via_length() counts up to the first negative entry.
// Passing -1 as second_via therefore gives a one-edge rule.
restriction make_restriction(int32_t target_id, double to_cost, int32_t nearest_via, int32_t second_via)
{
    restriction r;
    r.target_id = target_id;
    r.to_cost = to_cost;
    for (int k = 0; k < TRSP_MAX_VIA; ++k)
        r.via[k] = -1;
    r.via[0] = nearest_via;
    r.via[1] = second_via;
    return r;
}

// The vertex must be one of the edge's two ends; for any other vertex this returns the source.
int32_t other_end(const edge &e, int32_t vertex)
{
    return e.source == vertex ? e.target : e.source;
}

/* Two different edges at one intersection: (entered from, turned onto). */
bool pick_turn(Random &random, const Incidence &incidence, int32_t vertex, int32_t *from, int32_t *onto)
{
    uint32_t degree = incidence.degree[vertex];
    // With fewer than two edges there is no turn, and below(degree - 1) would break its rule that
    // n is above 0.
    if (degree < 2)
        return false;
    uint32_t i = random.below(degree);
    // Stepping 1 to degree - 1 places on from i, wrapping round, cannot come back to i. With
    // degree 4 and i = 3 the step is 1, 2 or 3, giving j = 0, 1 or 2, each equally likely.
    uint32_t j = (i + 1 + random.below(degree - 1)) % degree;
    *from = incidence.at(vertex, i);
    *onto = incidence.at(vertex, j);
    return true;
}

void add_edges(Random &random, int32_t side, std::vector<edge> &edges, Incidence &incidence)
{
    // The product must fit in an int32_t, which holds for sides up to 46340.
    const int32_t far_corner = side * side - 1;
    auto add = [&](int32_t a, int32_t b) {
        edge e;
        e.id = static_cast<int32_t>(edges.size()) + 1;
        /* Random orientation, so that one-way streets run every way. */
        bool flip = random.next() & 1;
        e.source = flip ? b : a;
        e.target = flip ? a : b;
        e.cost = random.between(kMinCost, kMaxCost);
        e.reverse_cost = random.between(kMinCost, kMaxCost);
        bool at_corner = a == 0 || b == 0 || a == far_corner || b == far_corner;
        // The draw stands before the corner test so that it happens for every edge. Each edge thus
        // uses exactly four numbers, and the corner exception does not shift the costs of later
        // edges.
        if (random.unit() < kOneWayShare && !at_corner)
            e.reverse_cost = -1.0;
        // The index is the size before push_back, so both ends must be recorded before the edge is
        // appended.
        incidence.add(a, static_cast<int32_t>(edges.size()));
        incidence.add(b, static_cast<int32_t>(edges.size()));
        edges.push_back(e);
    };
    // Each vertex lays the edge to its right and then the one below, so the first edge joins
    // vertices 0 and 1 and the last one ends at the far corner. make_grid_network() relies on this
    // for its start and end edge ids.
    for (int32_t row = 0; row < side; ++row)
    {
        for (int32_t col = 0; col < side; ++col)
        {
            int32_t v = row * side + col;
            if (col + 1 < side)
                add(v, v + 1);
            if (row + 1 < side)
                add(v, v + side);
        }
    }
}

void add_turn_restrictions(Random &random, int32_t side, const std::vector<edge> &edges,
                           const Incidence &incidence, std::vector<restriction> &restrictions)
{
    const int32_t far_corner = side * side - 1;
    // Starting at 1 and stopping before the far corner keeps both corners free of restrictions.
    for (int32_t v = 1; v < far_corner; ++v)
    {
        // One draw decides both whether there is a rule and which kind: 0.03 forbids the turn,
        // 0.07 penalises it, and 0.10 or more leaves the intersection alone.
        double draw = random.unit();
        if (draw >= kForbiddenShare + kPenalisedShare)
            continue;
        int32_t from, onto;
        if (!pick_turn(random, incidence, v, &from, &onto))
            continue;
        double cost = draw < kForbiddenShare ? kForbiddenTurnCost : random.between(kMinPenalty, kMaxPenalty);
        // The incidence table holds positions in edges, while restrictions name edges by id, hence
        // the lookups.
        restrictions.push_back(make_restriction(edges[onto].id, cost, edges[from].id, -1));
    }
}

/* (target, [a, b]): entering target from a costs extra only when a was entered from b. */
void add_two_edge_chains(Random &random, int32_t side, const std::vector<edge> &edges,
                         const Incidence &incidence, std::vector<restriction> &restrictions)
{
    const int32_t vertices = side * side;
    if (vertices <= 2)
        return;
    int32_t chains = vertices / kIntersectionsPerChain;
    if (chains < 1)
        chains = 1;
    for (int32_t n = 0; n < chains; ++n)
    {
        // Gives 1 to vertices - 2, which leaves out both corners. Intersections are drawn with
        // replacement, so one may receive several chains.
        int32_t v = 1 + static_cast<int32_t>(random.below(static_cast<uint32_t>(vertices - 2)));
        int32_t a, target;
        if (!pick_turn(random, incidence, v, &a, &target))
            continue;
        int32_t w = other_end(edges[a], v);
        // Starting with b equal to a makes the loop below run; it then redraws until it finds a
        // different edge at w, giving up after eight tries. A chain that gives up is dropped, so
        // the chain count is an upper limit.
        int32_t b = a;
        for (uint32_t tries = 0; b == a && tries < 8; ++tries)
            b = incidence.at(w, random.below(incidence.degree[w]));
        if (b == a)
            continue;
        double cost = (random.next() & 1) ? kForbiddenTurnCost : random.between(kMinPenalty, kMaxPenalty);
        restrictions.push_back(make_restriction(edges[target].id, cost, edges[a].id, edges[b].id));
    }
}

/* A uniformly random permutation of 0 .. n - 1 (Fisher-Yates). */
std::vector<int32_t> random_permutation(Random &random, int32_t n)
{
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // The bound i + 1 lets an element stay where it is; without that the permutations would not be
    // equally likely.
    for (int32_t i = n - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[random.below(static_cast<uint32_t>(i) + 1)]);
    return order;
}

/*
 * At the given share of the intersections v: a chain that prices entering
 * an edge at v after a walk of 2 to 5 via edges leading into v, forbidden
 * or penalised like the two-edge chains.  The walk goes back from v without
 * turning straight back.
 */
void add_long_chains(Random &random, double share, int32_t side, const std::vector<edge> &edges,
                     const Incidence &incidence, std::vector<restriction> &restrictions)
{
    const int32_t far_corner = side * side - 1;
    for (int32_t v = 1; v < far_corner; ++v)
    {
        if (random.unit() >= share)
            continue;
        int32_t from, onto;
        if (!pick_turn(random, incidence, v, &from, &onto))
            continue;
        // The length is 2 to 5, so the via array needs room for at least five entries.
        const int length = 2 + static_cast<int>(random.below(4));
        restriction r = make_restriction(edges[onto].id, 0.0, edges[from].id, -1);
        // `at` is the far end of the edge last walked, and `previous` is that edge. Only
        // `previous` is barred from the next step, so a longer walk may circle a block and meet
        // the same intersection again.
        int32_t at = other_end(edges[from], v), previous = from;
        int n = 1;
        for (; n < length; ++n)
        {
            const uint32_t degree = incidence.degree[at];
            if (degree < 2)
                break;
            /* The k-th edge at `at` other than the one just walked. */
            const uint32_t k = random.below(degree - 1);
            // Scans the slots, counting only edges other than `previous`. With edges 7, 9 and 12,
            // previous 9 and k = 1, edge 7 is counted first, 9 is skipped without being counted,
            // and 12 is taken. As k is below degree - 1, an edge is always found.
            int32_t next = -1;
            for (uint32_t i = 0, seen = 0; i < degree && next < 0; ++i)
                if (incidence.at(at, i) != previous && seen++ == k)
                    next = incidence.at(at, i);
            // The walk leads away from v, so appending keeps the via list nearest first.
            r.via[n] = edges[next].id;
            at = other_end(edges[next], at);
            previous = next;
        }
        if (n < 2)
            continue;
        r.to_cost = (random.next() & 1) ? kForbiddenTurnCost : random.between(kMinPenalty, kMaxPenalty);
        restrictions.push_back(r);
    }
}

}  // namespace

void make_grid_network(const GridNetworkOptions &options, std::vector<edge> &edges,
                       std::vector<restriction> &restrictions)
{
    edges.clear();
    restrictions.clear();
    const int32_t side = options.side;
    // Anything smaller than a 2 by 2 grid has no edges, so both vectors are left empty.
    if (side < 2)
        return;
    Random random(options.seed);
    Incidence incidence(side * side);
    // This is the exact edge count: side 3 gives 12, six in each direction.
    edges.reserve(2 * static_cast<size_t>(side) * static_cast<size_t>(side - 1));
    add_edges(random, side, edges, incidence);
    add_turn_restrictions(random, side, edges, incidence, restrictions);
    // These draws come last on the shared stream, so switching the chains off leaves the edges and
    // earlier restrictions unchanged.
    if (options.two_edge_chains)
        add_two_edge_chains(random, side, edges, incidence, restrictions);
    if (options.long_chain_share > 0)
    {
        // A separate stream makes the long chains the same whether or not the two-edge chains were
        // drawn before them.
        Random chains(options.seed ^ 0x5DEECE66DULL);
        add_long_chains(chains, options.long_chain_share, side, edges, incidence, restrictions);
    }
}

GridNetwork make_grid_network(const GridNetworkOptions &options)
{
    GridNetwork network;
    network.side = options.side;
    make_grid_network(options, network.edges, network.restrictions);
    // For smaller sides the vertices and edge ids keep their default of 0.
    if (options.side >= 2)
    {
        network.end_vertex = options.side * options.side - 1;
        network.start_edge_id = 1; /* (0,0)-(0,1), the first edge laid */
        network.end_edge_id = static_cast<int32_t>(network.edges.size()); /* the last one */
    }
    return network;
}

GridNetwork shuffle_grid_network(const GridNetwork &network, uint64_t seed)
{
    Random random(seed ^ 0x5DEECE66DULL);
    const int32_t vertices = network.side * network.side;
    const int32_t edge_count = static_cast<int32_t>(network.edges.size());
    // The three permutations are drawn one after another from one stream, so swapping these
    // statements would give a different shuffle for the same seed.
    const std::vector<int32_t> vertex_id = random_permutation(random, vertices);
    const std::vector<int32_t> edge_rank = random_permutation(random, edge_count);
    const std::vector<int32_t> row_of = random_permutation(random, edge_count);
    // Ids count from 1 and ranks from 0: if edge_rank[4] is 0, id 5 becomes 1. Ids below 1, such
    // as the 0 of an empty network, stand for no edge and pass through. The input ids must be
    // exactly 1 to edges.size().
    auto new_edge_id = [&](int32_t id) { return id < 1 ? id : edge_rank[static_cast<size_t>(id - 1)] + 1; };

    GridNetwork shuffled;
    shuffled.side = network.side;
    shuffled.edges.reserve(network.edges.size());
    for (int32_t row : row_of)
    {
        edge e = network.edges[static_cast<size_t>(row)];
        e.id = new_edge_id(e.id);
        e.source = vertex_id[static_cast<size_t>(e.source)];
        e.target = vertex_id[static_cast<size_t>(e.target)];
        shuffled.edges.push_back(e);
    }
    shuffled.restrictions = network.restrictions;
    for (restriction &r : shuffled.restrictions)
    {
        r.target_id = new_edge_id(r.target_id);
        // The length is counted afresh on each pass, while the list is being rewritten. It stays
        // the same because a renumbered id is still 1 or more.
        for (int k = 0; k < via_length(r); ++k)
            r.via[k] = new_edge_id(r.via[k]);
    }
    // An empty network has no vertex 0 to look up.
    if (vertices > 0)
    {
        shuffled.start_vertex = vertex_id[static_cast<size_t>(network.start_vertex)];
        shuffled.end_vertex = vertex_id[static_cast<size_t>(network.end_vertex)];
    }
    shuffled.start_edge_id = new_edge_id(network.start_edge_id);
    shuffled.end_edge_id = new_edge_id(network.end_edge_id);
    return shuffled;
}

// Counts the leading entries that are not negative: 12, 7, -1 gives 2. A list that fills the array
// has no -1 at its end, so the bound is tested first.
int via_length(const restriction &r)
{
    int n = 0;
    while (n < TRSP_MAX_VIA && r.via[n] >= 0)
        ++n;
    return n;
}

// After the first failure nothing more is written. Output is buffered, so an error may show only
// when the file is closed; the caller has to check fclose() as well.
bool write_edges_csv(FILE *out, const std::vector<edge> &edges)
{
    bool ok = fputs("id,source,target,cost,reverse_cost\n", out) >= 0;
    for (const edge &e : edges)
        ok = ok &&
            fprintf(out, "%" PRId32 ",%" PRId32 ",%" PRId32 ",%.17g,%.17g\n", e.id, e.source, e.target,
                    e.cost, e.reverse_cost) > 0;
    return ok;
}

bool write_restrictions_csv(FILE *out, const std::vector<restriction> &restrictions)
{
    bool ok = fputs("target_id,via_path,to_cost\n", out) >= 0;
    for (const restriction &r : restrictions)
    {
        ok = ok && fprintf(out, "%" PRId32 ",\"", r.target_id) > 0;
        // The ids are separated by commas, so the whole list is enclosed in quotes to remain one
        // CSV field.
        for (int k = 0; k < via_length(r); ++k)
            ok = ok && fprintf(out, k ? ",%" PRId32 : "%" PRId32, r.via[k]) > 0;
        ok = ok && fprintf(out, "\",%.17g\n", r.to_cost) > 0;
    }
    return ok;
}

namespace
{

/* Where an edge lies: the street it belongs to and its place along it. */
struct StreetPlace
{
    bool east_west;
    int32_t street;   /* row of an east-west street, column of a north-south one */
    int32_t position; /* column or row of the edge's lower end */
};

// Taking the lower vertex id first cancels the random orientation of the edge. On a side of 4,
// edge 5-6 differs by 1 and is east-west in row 1 at column 1; edge 5-9 differs by 4 and is
// north-south in column 1 at row 1.
StreetPlace street_place(const edge &e, int32_t side)
{
    const int32_t low = std::min(e.source, e.target);
    const int32_t high = std::max(e.source, e.target);
    const int32_t row = low / side, col = low % side;
    if (high - low == 1)
        return {true, row, col};
    return {false, col, row};
}

/* Distance along a Hilbert curve over a square of `order` cells a side (a
 * power of two) to the cell (x, y). */
uint64_t hilbert_index(uint32_t order, uint32_t x, uint32_t y)
{
    uint64_t d = 0;
    // Works from the largest quadrants down to single cells, adding at each level the cells of the
    // quadrants passed earlier on the curve.
    for (uint32_t s = order / 2; s > 0; s /= 2)
    {
        const uint32_t rx = (x & s) ? 1 : 0;
        const uint32_t ry = (y & s) ? 1 : 0;
        // Numbers the quadrants (0,0), (0,1), (1,1), (1,0) as 0, 1, 2, 3, so that successive ones
        // share a side.
        d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
        // The first and last quadrants hold a turned copy of the curve, so the coordinates are
        // turned to match. For order 4, cell (3, 0) adds 12, becomes (1, 0), and adds 3 to reach
        // 15, the last cell. High bits left in x or y do not matter, as later levels test only
        // lower ones.
        if (ry == 0)
        {
            if (rx == 1)
            {
                x = s - 1 - (x & (s - 1));
                y = s - 1 - (y & (s - 1));
            }
            std::swap(x, y);
        }
    }
    return d;
}

/* Rank of each number 1 .. n among their decimal names sorted as text. */
std::vector<int32_t> name_ranks(int32_t n)
{
    std::vector<std::string> names;
    for (int32_t k = 1; k <= n; ++k)
        names.push_back(std::to_string(k));
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        order[static_cast<size_t>(k)] = k;
    // Text order puts 10 and 11 before 2, so for n = 11 the numbers 1, 10, 11, 2 get ranks 0, 1,
    // 2, 3.
    std::sort(order.begin(), order.end(), [&names](int32_t a, int32_t b) {
        return names[static_cast<size_t>(a)] < names[static_cast<size_t>(b)];
    });
    // `order` lists which number comes at each place; inverting it gives the place of each number.
    std::vector<int32_t> rank(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        rank[static_cast<size_t>(order[static_cast<size_t>(k)])] = k;
    return rank;
}

/* The id of the way each street place belongs to, indexed by
 * street_slot(): ways of 2 to 12 edges along every street, their ids a
 * random permutation. */
constexpr int32_t kMinWayEdges = 2;
constexpr int32_t kMaxWayEdges = 12;

// East-west streets take the first `side` blocks and north-south ones the next: on a side of 4,
// north-south street 1 at position 2 is slot (4 + 1) * 4 + 2 = 22. way_ids() fills its table by
// the same formula, so the two must change together.
size_t street_slot(const StreetPlace &place, int32_t side)
{
    return (static_cast<size_t>(place.east_west ? 0 : side) + static_cast<size_t>(place.street)) *
        static_cast<size_t>(side) +
        static_cast<size_t>(place.position);
}

std::vector<int32_t> way_ids(Random &random, int32_t side)
{
    std::vector<int32_t> way_of(2 * static_cast<size_t>(side) * side);
    int32_t ways = 0;
    for (int32_t street = 0; street < 2 * side; ++street)
        for (int32_t position = 0; position < side;)
        {
            const int32_t length = kMinWayEdges +
                static_cast<int32_t>(random.below(kMaxWayEdges - kMinWayEdges + 1));
            // A way is cut off at the end of its street, so the last one may be shorter than the
            // minimum, and no way covers two streets.
            for (int32_t k = 0; k < length && position < side; ++k, ++position)
                way_of[static_cast<size_t>(street) * side + position] = ways;
            ++ways;
        }
    const std::vector<int32_t> id = random_permutation(random, ways);
    for (int32_t &way : way_of)
        way = id[static_cast<size_t>(way)];
    return way_of;
}

/* The sort key of an edge's row in the layout (kRows: its place as generated). */
std::vector<uint64_t> layout_keys(const GridNetwork &network, GridLayout layout, uint64_t seed)
{
    const int32_t side = network.side;
    std::vector<uint64_t> keys(network.edges.size());
    std::vector<int32_t> ranks, way_of;
    Random random(seed ^ 0x2545F4914F6CDD1DULL);
    if (layout == GridLayout::kStreetName)
        ranks = name_ranks(side);
    if (layout == GridLayout::kWayId)
        way_of = way_ids(random, side);
    // The curve needs a power of two, so the side is rounded up: 707 becomes 1024.
    uint32_t order = 1;
    while (order < static_cast<uint32_t>(side))
        order *= 2;
    for (size_t i = 0; i < network.edges.size(); ++i)
    {
        const StreetPlace p = street_place(network.edges[i], side);
        const uint64_t street = static_cast<uint64_t>(p.street), position = static_cast<uint64_t>(p.position);
        const uint64_t north = p.east_west ? 0 : 1;
        switch (layout)
        {
        // Street and position are each below 2^31, so the three fields do not overlap and the key
        // compares by direction, then street, then position.
        case GridLayout::kTwoPass: keys[i] = north << 62 | street << 31 | position; break;
        case GridLayout::kStreetName:
            /* "Avenue ..." (north-south) sorts before "Street ...". */
            keys[i] = (1 - north) << 62 | static_cast<uint64_t>(ranks[p.street]) << 31 | position;
            break;
        case GridLayout::kWayId:
            // A way lies within one street, so the position alone orders its edges.
            keys[i] = static_cast<uint64_t>(way_of[street_slot(p, side)]) << 31 | position;
            break;
        case GridLayout::kClustered:
        {
            const uint32_t row = p.east_west ? p.street : p.position;
            const uint32_t col = p.east_west ? p.position : p.street;
            // The edge is placed by its lower end; the low bit puts the east-west edge before the
            // north-south one at the same intersection.
            keys[i] = hilbert_index(order, col, row) << 1 | north;
            break;
        }
        case GridLayout::kRandomRows: keys[i] = random.next(); break;
        default: keys[i] = i;
        }
    }
    return keys;
}

}  // namespace

// parse_grid_layout() accepts only the layouts listed here, so a new one must be added to this
// table as well as to grid_layout_name().
const GridLayout kAllGridLayouts[7] = {GridLayout::kRows,    GridLayout::kTwoPass,   GridLayout::kStreetName,
                                       GridLayout::kWayId,   GridLayout::kClustered, GridLayout::kRandomRows,
                                       GridLayout::kShuffled};

const char *grid_layout_name(GridLayout layout)
{
    switch (layout)
    {
    case GridLayout::kRows: return "rows";
    case GridLayout::kTwoPass: return "two-pass";
    case GridLayout::kStreetName: return "street-name";
    case GridLayout::kWayId: return "way-id";
    case GridLayout::kClustered: return "clustered";
    case GridLayout::kRandomRows: return "random-rows";
    case GridLayout::kShuffled: return "shuffled";
    }
    return "?";
}

// The match is exact, including case, and *layout is left untouched when the name is unknown.
bool parse_grid_layout(const char *name, GridLayout *layout)
{
    for (GridLayout candidate : kAllGridLayouts)
        if (strcmp(name, grid_layout_name(candidate)) == 0)
        {
            *layout = candidate;
            return true;
        }
    return false;
}

GridNetwork lay_out_grid_network(const GridNetwork &network, GridLayout layout, uint64_t seed)
{
    // Shuffling changes ids too, which sorting rows cannot do, so it is handled before any keys
    // are made.
    if (layout == GridLayout::kShuffled)
        return shuffle_grid_network(network, seed);
    const std::vector<uint64_t> keys = layout_keys(network, layout, seed);
    std::vector<size_t> order(network.edges.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A stable sort keeps rows with equal keys in their former order, so the result does not
    // depend on the library's sort.
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    // The copy brings along the restrictions and the corner requests, which need no change because
    // ids are kept. Rows are read from the original, so overwriting the copy loses none.
    // Afterwards an edge's id no longer tells its row.
    GridNetwork laid_out = network;
    for (size_t i = 0; i < order.size(); ++i)
        laid_out.edges[i] = network.edges[order[i]];
    return laid_out;
}
