/*
 * Lays a square grid of randomly priced edges, puts turn restrictions on it, and can renumber the
 * result and write it as CSV. One Random is passed by reference through add_edges,
 * add_turn_restrictions and add_two_edge_chains, so each draw shifts the later ones and the order
 * of these calls is part of the result. add_edges fills Incidence as it goes, and the restriction
 * steps read it to find edges that meet. Incidence holds edge indexes while restrictions hold edge
 * ids, which are one higher.
 */
#include "grid_network.h"

#include <cinttypes>
#include <utility>

namespace {

/*
 * splitmix64: tiny, fast and fully specified, so a (side, seed) pair gives
 * the same network with any compiler or standard library.
 */
class Random
{
public:
    explicit Random(uint64_t seed) : state_(seed) {}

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
    uint32_t below(uint32_t n)
    {
        // Scales the upper 32 bits of the draw by n and keeps the whole part: for n = 4, an upper
        // half of 0xC0000000 gives 3. Both factors are below 2^32, so the product fits in 64 bits.
        return static_cast<uint32_t>(((next() >> 32) * n) >> 32);
    }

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
constexpr int32_t kIntersectionsPerChain = 1000;
constexpr int kMaxDegree = 4;

/* The edges at each intersection, by edge index, at most four each. */
struct Incidence
{
    // Vertex v owns slots 4v to 4v + 3; a slot holds -1 until add fills it.
    std::vector<int32_t> edge_index;  /* kMaxDegree slots per vertex */
    std::vector<uint8_t> degree;

    explicit Incidence(int32_t vertices)
        : edge_index(static_cast<size_t>(vertices) * kMaxDegree, -1),
          degree(static_cast<size_t>(vertices), 0) {}

    void add(int32_t vertex, int32_t index)
    {
        // No bound is checked here: a grid vertex has at most four edges, and a fifth would land
        // in the next vertex's slots.
        edge_index[static_cast<size_t>(vertex) * kMaxDegree + degree[vertex]++] = index;
    }

    int32_t at(int32_t vertex, uint32_t k) const
    {
        return edge_index[static_cast<size_t>(vertex) * kMaxDegree + k];
    }
};

restriction make_restriction(int32_t target_id, double to_cost,
                             int32_t nearest_via, int32_t second_via)
{
    restriction r;
    r.target_id = target_id;
    r.to_cost = to_cost;
    // via_length stops at the first negative entry, so the unused tail has to be -1. Passing -1 as
    // second_via gives a chain of one edge.
    for (int k = 0; k < TRSP_MAX_VIA; ++k)
        r.via[k] = -1;
    r.via[0] = nearest_via;
    r.via[1] = second_via;
    return r;
}

// The vertex must be an end of the edge; for any other vertex this returns the source.
int32_t other_end(const edge &e, int32_t vertex)
{
    return e.source == vertex ? e.target : e.source;
}

/* Two different edges at one intersection: (entered from, turned onto). */
bool pick_turn(Random &random, const Incidence &incidence, int32_t vertex,
               int32_t *from, int32_t *onto)
{
    uint32_t degree = incidence.degree[vertex];
    if (degree < 2)
        return false;
    uint32_t i = random.below(degree);
    // Steps 1 to degree - 1 places on from i, so j never equals i. With degree 3, i = 2 and a draw
    // of 1, j is (2 + 1 + 1) % 3 = 1.
    uint32_t j = (i + 1 + random.below(degree - 1)) % degree;
    *from = incidence.at(vertex, i);
    *onto = incidence.at(vertex, j);
    return true;
}

void add_edges(Random &random, int32_t side, std::vector<edge> &edges, Incidence &incidence)
{
    const int32_t far_corner = side * side - 1;
    auto add = [&](int32_t a, int32_t b) {
        edge e;
        // The id is the edge's index plus one, which new_edge_id relies on to look up an edge's
        // rank.
        e.id = static_cast<int32_t>(edges.size()) + 1;
        /* Random orientation, so that one-way streets run every way. */
        bool flip = random.next() & 1;
        e.source = flip ? b : a;
        e.target = flip ? a : b;
        e.cost = random.between(kMinCost, kMaxCost);
        // Drawn even for an edge that turns out one-way, so each edge takes the same number of
        // draws.
        e.reverse_cost = random.between(kMinCost, kMaxCost);
        bool at_corner = a == 0 || b == 0 || a == far_corner || b == far_corner;
        // The draw stands before the corner test so that corner edges use it up too; the other way
        // round, the short circuit would shift the stream after them.
        if (random.unit() < kOneWayShare && !at_corner)
            e.reverse_cost = -1.0;
        // Read before the push_back, so the current size is the index this edge is about to get.
        incidence.add(a, static_cast<int32_t>(edges.size()));
        incidence.add(b, static_cast<int32_t>(edges.size()));
        edges.push_back(e);
    };
    // Each edge is laid once, from its left or upper end; side 3 gives 6 across and 6 down. The
    // last one laid joins far_corner - 1 to far_corner, which make_grid_network uses as the end
    // edge.
    for (int32_t row = 0; row < side; ++row) {
        for (int32_t col = 0; col < side; ++col) {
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
    // Starts at 1 and stops before far_corner, which keeps both corners free of restrictions.
    for (int32_t v = 1; v < far_corner; ++v) {
        // One draw settles both questions: below 0.05 the turn is forbidden, from 0.05 up to 0.10
        // it is penalised, and above that the vertex gets nothing.
        double draw = random.unit();
        if (draw >= kForbiddenShare + kPenalisedShare)
            continue;
        int32_t from, onto;
        if (!pick_turn(random, incidence, v, &from, &onto))
            continue;
        double cost = draw < kForbiddenShare ? kForbiddenTurnCost
                                             : random.between(kMinPenalty, kMaxPenalty);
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
    // Side 707 has 499849 vertices and so gets 499 attempts; small grids still get one. An attempt
    // that finds no suitable edges is dropped, not repeated.
    int32_t chains = vertices / kIntersectionsPerChain;
    if (chains < 1)
        chains = 1;
    for (int32_t n = 0; n < chains; ++n) {
        // Gives 1 to vertices - 2, leaving out both corners. below needs a positive argument,
        // hence the early return for two vertices or fewer.
        int32_t v = 1 + static_cast<int32_t>(random.below(static_cast<uint32_t>(vertices - 2)));
        int32_t a, target;
        if (!pick_turn(random, incidence, v, &a, &target))
            continue;
        // The far end of a, where b has to join it for b, a, target to form a connected walk.
        int32_t w = other_end(edges[a], v);
        int32_t b = a;
        // Redraws while the pick is a itself, at most eight times, so the loop ends whatever the
        // draws are.
        for (uint32_t tries = 0; b == a && tries < 8; ++tries)
            b = incidence.at(w, random.below(incidence.degree[w]));
        if (b == a)
            continue;
        double cost = (random.next() & 1) ? kForbiddenTurnCost
                                          : random.between(kMinPenalty, kMaxPenalty);
        restrictions.push_back(make_restriction(edges[target].id, cost, edges[a].id, edges[b].id));
    }
}

/* A uniformly random permutation of 0 .. n - 1 (Fisher-Yates). */
std::vector<int32_t> random_permutation(Random &random, int32_t n)
{
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    // The partner is drawn from 0 to i inclusive; leaving out i itself would make the permutation
    // non-uniform.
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
    for (int32_t v = 1; v < far_corner; ++v) {
        if (random.unit() >= share)
            continue;
        int32_t from, onto;
        if (!pick_turn(random, incidence, v, &from, &onto))
            continue;
        // The number of via edges aimed for, 2 to 5. The first is already fixed by pick_turn, so
        // the loop below starts at n = 1.
        const int length = 2 + static_cast<int>(random.below(4));
        restriction r = make_restriction(edges[onto].id, 0.0, edges[from].id, -1);
        int32_t at = other_end(edges[from], v), previous = from;
        int n = 1;
        for (; n < length; ++n) {
            const uint32_t degree = incidence.degree[at];
            if (degree < 2)
                break;
            /* The k-th edge at `at` other than the one just walked. */
            const uint32_t k = random.below(degree - 1);
            int32_t next = -1;
            // Counts only edges other than previous, since the short circuit leaves seen alone for
            // that one. With slots 7, 4, 9, previous 4 and k = 1, it passes 7, skips 4 and takes
            // 9. As k is below degree - 1, next is always found.
            for (uint32_t i = 0, seen = 0; i < degree && next < 0; ++i)
                if (incidence.at(at, i) != previous && seen++ == k)
                    next = incidence.at(at, i);
            // n reaches 4 at most, so TRSP_MAX_VIA must be at least 5.
            r.via[n] = edges[next].id;
            at = other_end(edges[next], at);
            previous = next;
        }
        if (n < 2)
            continue;
        // The price is drawn only for chains that are kept, replacing the 0.0 set above.
        r.to_cost = (random.next() & 1) ? kForbiddenTurnCost : random.between(kMinPenalty, kMaxPenalty);
        restrictions.push_back(r);
    }
}

}  // namespace

void make_grid_network(const GridNetworkOptions &options,
                       std::vector<edge> &edges,
                       std::vector<restriction> &restrictions)
{
    // Cleared first, so reused vectors hold nothing old and a side below 2 yields an empty
    // network.
    edges.clear();
    restrictions.clear();
    const int32_t side = options.side;
    if (side < 2)
        return;
    Random random(options.seed);
    Incidence incidence(side * side);
    edges.reserve(2 * static_cast<size_t>(side) * static_cast<size_t>(side - 1));
    add_edges(random, side, edges, incidence);
    add_turn_restrictions(random, side, edges, incidence, restrictions);
    if (options.two_edge_chains)
        add_two_edge_chains(random, side, edges, incidence, restrictions);
    if (options.long_chain_share > 0) {
        // A separate generator, so the long chains are the same whether or not the two-edge chains
        // were drawn.
        Random chains(options.seed ^ 0x5DEECE66DULL);
        add_long_chains(chains, options.long_chain_share, side, edges, incidence, restrictions);
    }
}

GridNetwork make_grid_network(const GridNetworkOptions &options)
{
    GridNetwork network;
    network.side = options.side;
    make_grid_network(options, network.edges, network.restrictions);
    if (options.side >= 2) {
        network.end_vertex = options.side * options.side - 1;
        network.start_edge_id = 1;  /* (0,0)-(0,1), the first edge laid */
        network.end_edge_id = static_cast<int32_t>(network.edges.size());  /* the last one */
    }
    return network;
}

GridNetwork shuffle_grid_network(const GridNetwork &network, uint64_t seed)
{
    Random random(seed ^ 0x5DEECE66DULL);
    const int32_t vertices = network.side * network.side;
    const int32_t edge_count = static_cast<int32_t>(network.edges.size());
    const std::vector<int32_t> vertex_id = random_permutation(random, vertices);
    const std::vector<int32_t> edge_rank = random_permutation(random, edge_count);
    const std::vector<int32_t> row_of = random_permutation(random, edge_count);
    // Ids below 1 mean no edge and pass through unchanged. Otherwise id 5 with rank 11 becomes 12.
    auto new_edge_id = [&](int32_t id) { return id < 1 ? id : edge_rank[static_cast<size_t>(id - 1)] + 1; };

    GridNetwork shuffled;
    shuffled.side = network.side;
    shuffled.edges.reserve(network.edges.size());
    // row is a position in the old table. row_of is drawn apart from edge_rank, so the new row
    // order says nothing about the new ids.
    for (int32_t row : row_of) {
        edge e = network.edges[static_cast<size_t>(row)];
        e.id = new_edge_id(e.id);
        e.source = vertex_id[static_cast<size_t>(e.source)];
        e.target = vertex_id[static_cast<size_t>(e.target)];
        shuffled.edges.push_back(e);
    }
    shuffled.restrictions = network.restrictions;
    for (restriction &r : shuffled.restrictions) {
        r.target_id = new_edge_id(r.target_id);
        // New ids are at least 1, so via_length gives the same answer while the list is being
        // rewritten.
        for (int k = 0; k < via_length(r); ++k)
            r.via[k] = new_edge_id(r.via[k]);
    }
    if (vertices > 0) {
        shuffled.start_vertex = vertex_id[static_cast<size_t>(network.start_vertex)];
        shuffled.end_vertex = vertex_id[static_cast<size_t>(network.end_vertex)];
    }
    shuffled.start_edge_id = new_edge_id(network.start_edge_id);
    shuffled.end_edge_id = new_edge_id(network.end_edge_id);
    return shuffled;
}

int via_length(const restriction &r)
{
    // The bound comes first because a full list has no -1 to stop at.
    int n = 0;
    while (n < TRSP_MAX_VIA && r.via[n] >= 0)
        ++n;
    return n;
}

bool write_edges_csv(FILE *out, const std::vector<edge> &edges)
{
    // After the first failure the short circuits skip the remaining writes, and false is returned.
    bool ok = fputs("id,source,target,cost,reverse_cost\n", out) >= 0;
    for (const edge &e : edges)
        ok = ok && fprintf(out, "%" PRId32 ",%" PRId32 ",%" PRId32 ",%.17g,%.17g\n",
                           e.id, e.source, e.target, e.cost, e.reverse_cost) > 0;
    return ok;
}

bool write_restrictions_csv(FILE *out, const std::vector<restriction> &restrictions)
{
    bool ok = fputs("target_id,via_path,to_cost\n", out) >= 0;
    for (const restriction &r : restrictions) {
        // The via list is quoted because it contains commas itself; the loop puts one before each
        // id but the first.
        ok = ok && fprintf(out, "%" PRId32 ",\"", r.target_id) > 0;
        for (int k = 0; k < via_length(r); ++k)
            ok = ok && fprintf(out, k ? ",%" PRId32 : "%" PRId32, r.via[k]) > 0;
        ok = ok && fprintf(out, "\",%.17g\n", r.to_cost) > 0;
    }
    return ok;
}
