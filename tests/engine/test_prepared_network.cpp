// Prepared networks: an image built from the records, opened (at another
// address than it was written to) and searched, must answer every kind of
// request exactly as the reading entry points answer it on the same
// records and settings, rows and costs to the bit.  A damaged image must be
// refused as such, and the build must end with its own status when the
// writer, the memory limit or an interrupt stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine_runner.h"
#include "prepared/network_image.h"
#include "random_trsp_case.h"
#include "route_case_generator.h"

namespace
{

using Image = std::vector<unsigned char>;
using Network = std::unique_ptr<trsp_network, decltype(&trsp_network_close)>;

// Negative rule costs can make a search endless: every call may poll this
// many times before it is interrupted.
constexpr int kPollBudget = 40;
// Shared by every call whose check is pollBudgetSpent, and set back to zero by callFor. A call has
// to be built right before it is used: building a second one first would hand the first a fresh
// budget too.
int pollsSeen = 0;
// Answers false for the first 40 polls and true from the 41st on. It stays true until callFor
// resets the counter, so a call that goes on polling after the budget is spent is told to stop
// each time.
bool pollBudgetSpent()
{
    return ++pollsSeen > kPollBudget;
}

// One combination of search options. callFor copies it into the call, so the reading and the
// prepared entry point are always compared under equal options.
struct Settings
{
    const char *name;
    bool exact;
    trsp_u_turns uTurns;
    double uTurnCost;
};

// The negative turn cost test takes the first entry by its index, so the plain setting has to stay
// in front. The other loops run over the whole table.
const Settings kSettings[] = {
    {"plain", false, TRSP_U_TURNS_NEVER, 0.0},
    {"exact via chains", true, TRSP_U_TURNS_NEVER, 0.0},
    {"u-turns at dead ends", false, TRSP_U_TURNS_DEAD_ENDS, 2.5},
    {"u-turns everywhere, exact", true, TRSP_U_TURNS_EVERYWHERE, 0.0},
    {"u-turns everywhere", false, TRSP_U_TURNS_EVERYWHERE, 1.0},
};

// Turns a setting into a call with a full poll budget. Value initialization leaves every field not
// named here zero or null. Make a new one for each engine call: the engine writes results such as
// the peak memory into it, and the budget restarts only here.
trsp_call callFor(const Settings &s)
{
    trsp_call call{};
    call.exact_via_chains = s.exact;
    call.u_turns = s.uTurns;
    call.u_turn_cost = s.uTurnCost;
    call.interrupt_check = &pollBudgetSpent;
    pollsSeen = 0;
    return call;
}

/* The landmark build waits for its workers, polling all the while: on a
 * loaded machine that alone can pass the poll budget, which is meant for
 * endless searches. */
trsp_call landmarkBuildCall(const Settings &s)
{
    trsp_call call = callFor(s);
    call.interrupt_check = nullptr;
    return call;
}

// The writer callback of the builds: context is the Image to grow. It only appends, so a second
// build into the same vector would put its bytes behind those of the first. Returning true reports
// the write as done; compare failOnCall, which returns false to make a build fail.
bool appendTo(void *context, const void *bytes, uint64_t length)
{
    auto *image = static_cast<Image *>(context);
    image->insert(image->end(), static_cast<const unsigned char *>(bytes),
                  static_cast<const unsigned char *>(bytes) + length);
    return true;
}

// Builds the image of a case and returns the engine's status unchecked, since several tests expect
// a failure. The image has to be empty on entry, and after a failed build it may hold a partial
// one, so callers clear it before building again. The call is taken by value: what the engine
// writes into it is not seen by the caller.
trsp_status buildImage(trsp_call call, const TrspCase &c, Image &image, trsp_network_summary &summary,
                       int32_t landmarks = TRSP_LANDMARKS_NONE)
{
    return trsp_network_build(&call, c.edges.data(), static_cast<uint32_t>(c.edges.size()),
                              c.restrictions.data(), static_cast<int32_t>(c.restrictions.size()), landmarks,
                              &appendTo, &image, &summary);
}

// An image at an address of its own, 8-byte aligned.
struct PlacedImage
{
    // 64-bit words give the copy its alignment, which a vector of bytes does not promise by its
    // type. The count is rounded up with room to spare: 17 bytes take 17 / 8 + 1 = 3 words, and
    // even an empty image has one word, so data() is not null. The true byte count is kept in
    // length.
    std::vector<uint64_t> words;
    uint64_t length = 0;
    explicit PlacedImage(const Image &image) : words(image.size() / 8 + 1), length(image.size())
    {
        std::memcpy(words.data(), image.data(), image.size());
    }
    const void *data() const { return words.data(); }
};

// The handle closes the network when it goes out of scope. The callers declare the PlacedImage
// before the Network, so the bytes are destroyed after the network is closed; keep that order. A
// refused open leaves the handle null, and a null unique_ptr does not call its deleter.
Network openImage(const PlacedImage &placed, trsp_status *status = nullptr)
{
    trsp_network *network = nullptr;
    const trsp_status opened = trsp_network_open(placed.data(), placed.length, &network);
    if (status != nullptr)
        *status = opened;
    return Network(network, &trsp_network_close);
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and unlike == it lets a NaN match a NaN of
// the same bits.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The counts are compared first so that the loop never indexes past the shorter array. Rows are
// compared field by field, because a memcmp over whole structs would also compare padding bytes.
bool sameRows(const path_element *a, int64_t aCount, const path_element *b, int64_t bCount)
{
    if (aCount != bCount)
        return false;
    for (int64_t k = 0; k < aCount; ++k)
        if (a[k].vertex_id != b[k].vertex_id || a[k].edge_id != b[k].edge_id || !sameBits(a[k].cost, b[k].cost))
            return false;
    return true;
}

// A request's answer as plain values.
struct Answer
{
    trsp_status status = TRSP_OK;
    std::vector<path_element> rows;
    // An answer that is not TRSP_OK has no rows, so two failures are equal exactly when their
    // statuses are.
    bool operator==(const Answer &o) const
    {
        return status == o.status && sameRows(rows.data(), static_cast<int64_t>(rows.size()), o.rows.data(),
                                              static_cast<int64_t>(o.rows.size()));
    }
};

// Lets a failed comparison print both answers in full, the status message first and then each row.
std::ostream &operator<<(std::ostream &out, const Answer &a)
{
    out << trsp_status_message(a.status);
    for (const path_element &row : a.rows)
        out << " (" << row.vertex_id << ", " << row.edge_id << ", " << row.cost << ")";
    return out;
}

// Takes over the path of a successful call: the rows are copied and the malloc'd array is freed,
// so the caller must not free or read it again. For any other status the pointer is neither read
// nor freed.
Answer answer(trsp_status status, path_element *path, int32_t count)
{
    Answer a{status, {}};
    if (status == TRSP_OK)
    {
        a.rows.assign(path, path + count);
        std::free(path);
    }
    return a;
}

// The requests of a case: some of its vertices or edges, and an id that
// names nothing.
std::vector<trsp_request> requestsOf(const TrspCase &c, bool dovertex, uint64_t seed)
{
    // Ids are not made unique: a vertex goes in once for each edge end that touches it, so well
    // connected vertices are drawn more often.
    std::vector<int32_t> ids;
    for (const edge &e : c.edges)
    {
        ids.push_back(dovertex ? e.source : e.id);
        if (dovertex)
            ids.push_back(e.target);
    }
    ids.push_back(123456789);
    // Both ends of an edge and three points inside it. Vertex requests carry positions as well,
    // but the single vertex entry points are not passed them.
    static const double kPositions[] = {0.0, 1.0, 0.5, 0.25, 0.9};
    std::vector<trsp_request> requests;
    for (int k = 0; k < 6; ++k)
    {
        // One step of a linear congruential generator; the unsigned product wraps modulo 2^64,
        // which is well defined. The additive constant keeps a seed of 0 from staying 0. The two
        // ids and the two positions are cut from one state at different shifts, and the same seed
        // gives the same six requests on every run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int32_t from = ids[(seed >> 33) % ids.size()];
        const int32_t to = ids[(seed >> 13) % ids.size()];
        requests.push_back(trsp_request{from, to, kPositions[(seed >> 7) % 5], kPositions[(seed >> 3) % 5]});
    }
    return requests;
}

// Both single entry points, the reading one and the prepared one, for
// every request; false when both were interrupted (an endless search).
void expectSameSingleRoutes(const TrspCase &c, const Settings &s, const trsp_network &network, bool dovertex,
                            const std::vector<trsp_request> &requests)
{
    const uint32_t edgeCount = static_cast<uint32_t>(c.edges.size());
    const int32_t ruleCount = static_cast<int32_t>(c.restrictions.size());
    for (const trsp_request &r : requests)
    {
        // Both calls of a request write to the same two variables. This works because answer() has
        // copied and freed the first path before the second call starts.
        path_element *path = nullptr;
        int32_t count = 0;
        trsp_call call = callFor(s);
        trsp_status status =
            dovertex ? trsp_route_vertices(&call, c.edges.data(), edgeCount, c.restrictions.data(), ruleCount,
                                           r.start_id, r.end_id, &path, &count)
                     : trsp_route_edges(&call, c.edges.data(), edgeCount, c.restrictions.data(), ruleCount,
                                        r.start_id, r.start_pos, r.end_id, r.end_pos, &path, &count);
        const Answer reading = answer(status, path, count);
        // A fresh call, so that the prepared search gets its full 40 polls and not what the
        // reading search left over.
        call = callFor(s);
        status = dovertex ? trsp_network_route_vertices(&call, &network, r.start_id, r.end_id, &path, &count)
                          : trsp_network_route_edges(&call, &network, r.start_id, r.start_pos, r.end_id,
                                                     r.end_pos, &path, &count);
        // If the first call succeeded and this one did not, path may still hold the freed pointer;
        // answer() does not touch it unless the status is TRSP_OK.
        const Answer prepared = answer(status, path, count);
        // Only a request that both sides gave up is passed over. If just one side was interrupted,
        // the statuses differ and the check below fails.
        if (reading.status == TRSP_INTERRUPTED && prepared.status == TRSP_INTERRUPTED)
            continue;
        EXPECT_TRUE(reading == prepared) << "request " << r.start_id << " -> " << r.end_id << ": " << reading
                                         << " / " << prepared;
    }
}

void expectSameBatch(const TrspCase &c, const Settings &s, const trsp_network &network, bool dovertex,
                     const std::vector<trsp_request> &requests)
{
    const int32_t count = static_cast<int32_t>(requests.size());
    trsp_batch_result reading{}, prepared{};
    // Starting from a value set here, an index written by only one of the entry points shows up as
    // a difference below, instead of both reading an equal zero.
    int32_t readingFailed = -2, preparedFailed = -2;
    trsp_call call = callFor(s);
    const trsp_status readingStatus = trsp_route_batch(
        &call, c.edges.data(), static_cast<uint32_t>(c.edges.size()), c.restrictions.data(),
        static_cast<int32_t>(c.restrictions.size()), dovertex, requests.data(), count, true, 2, &reading,
        &readingFailed);
    call = callFor(s);
    const trsp_status preparedStatus = trsp_network_route_batch(&call, &network, dovertex, requests.data(), count,
                                                                true, 2, &prepared, &preparedFailed);
    // A batch has one status for all its requests, so a single endless search can interrupt it and
    // the whole comparison is dropped. The other requests are still covered one by one in
    // expectSameSingleRoutes.
    if (readingStatus == TRSP_INTERRUPTED && preparedStatus == TRSP_INTERRUPTED)
        return;
    EXPECT_EQ(readingStatus, preparedStatus);
    EXPECT_EQ(readingFailed, preparedFailed);
    // The results are looked into only when both calls succeeded; different statuses have been
    // reported just above.
    if (readingStatus != TRSP_OK || preparedStatus != TRSP_OK)
        return;
    EXPECT_TRUE(sameRows(reading.rows, reading.row_count, prepared.rows, prepared.row_count));
    // These arrays hold one entry per request, not per row, so the bound is count.
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(reading.row_end[i], prepared.row_end[i]);
        EXPECT_EQ(reading.found[i], prepared.found[i]);
        EXPECT_TRUE(sameBits(reading.agg_cost[i], prepared.agg_cost[i]));
    }
    // Freed only after the last comparison, since the checks above read the results' own arrays.
    trsp_batch_free(&reading);
    trsp_batch_free(&prepared);
}

// Compares the k-th row with the k-th row, so equal rows in another order count as a difference:
// the two entry points must agree on the order too. Both counts are checked before either loop
// indexes the arrays.
bool sameReachRows(const trsp_reach_result &a, const trsp_reach_result &b)
{
    if (a.row_count != b.row_count || a.vertex_count != b.vertex_count)
        return false;
    for (int64_t k = 0; k < a.row_count; ++k)
    {
        const trsp_reach_row &x = a.rows[k], &y = b.rows[k];
        if (x.start != y.start || x.edge_id != y.edge_id || x.forward != y.forward ||
            x.start_vertex != y.start_vertex || !sameBits(x.start_cost, y.start_cost) ||
            !sameBits(x.end_cost, y.end_cost) || !sameBits(x.fraction, y.fraction))
            return false;
    }
    for (int64_t k = 0; k < a.vertex_count; ++k)
    {
        const trsp_reach_vertex &x = a.vertices[k], &y = b.vertices[k];
        if (x.start != y.start || x.vertex_id != y.vertex_id || !sameBits(x.cost, y.cost))
            return false;
    }
    return true;
}

void expectSameReach(const TrspCase &c, const Settings &s, const trsp_network &network, bool dovertex,
                     const std::vector<trsp_request> &requests)
{
    std::vector<trsp_reach_start> starts;
    // Only the start half of each request is used; a reach has no end to go to.
    for (const trsp_request &r : requests)
        starts.push_back(trsp_reach_start{r.start_id, r.start_pos});
    const int32_t count = static_cast<int32_t>(starts.size());
    // Four runs on the same starts: separate starts and service areas, each with a budget of 7.5
    // and of 1e9.
    for (bool serviceAreas : {false, true})
        for (double budget : {7.5, 1e9})
        {
            SCOPED_TRACE(std::string(serviceAreas ? "service areas" : "each start") + ", budget " +
                         std::to_string(budget));
            trsp_reach_result reading{}, prepared{};
            int32_t readingFailed = -2, preparedFailed = -2;
            trsp_call call = callFor(s);
            const trsp_status readingStatus = trsp_reach(
                &call, c.edges.data(), static_cast<uint32_t>(c.edges.size()), c.restrictions.data(),
                static_cast<int32_t>(c.restrictions.size()), dovertex, starts.data(), count, budget, serviceAreas,
                2, &reading, &readingFailed);
            call = callFor(s);
            const trsp_status preparedStatus = trsp_network_reach(&call, &network, dovertex, starts.data(), count,
                                                                  budget, serviceAreas, 2, &prepared,
                                                                  &preparedFailed);
            // Goes on to the next combination instead of returning, because a search that is
            // endless under the large budget may still end under the small one.
            if (readingStatus == TRSP_INTERRUPTED && preparedStatus == TRSP_INTERRUPTED)
                continue;
            EXPECT_EQ(readingStatus, preparedStatus);
            EXPECT_EQ(readingFailed, preparedFailed);
            if (readingStatus != TRSP_OK || preparedStatus != TRSP_OK)
                continue;
            EXPECT_TRUE(sameReachRows(reading, prepared));
            trsp_reach_free(&reading);
            trsp_reach_free(&prepared);
        }
}

// Every request kind, in both modes, on the image of `c` opened from a
// copy at another address while the written buffer is scribbled over.
void expectPreparedLikeReading(const TrspCase &c, uint64_t seed)
{
    // Each setting gets an image of its own, because the build is given the setting's options as
    // well, not only the requests.
    for (const Settings &s : kSettings)
    {
        SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed) + "\n" + describeTrspCase(c));
        Image written;
        trsp_network_summary summary{};
        ASSERT_EQ(buildImage(callFor(s), c, written, summary), TRSP_OK);
        // The copy has to be made before the fill below. A network that still pointed into the
        // written buffer would then read 0xa5 bytes and give other answers.
        const PlacedImage placed(written);
        std::fill(written.begin(), written.end(), 0xa5);
        trsp_status status;
        const Network network = openImage(placed, &status);
        // Must stop here on failure, because the network is dereferenced below. ASSERT leaves only
        // this function, so the tests look at HasFailure before they go on to the next seed.
        ASSERT_EQ(status, TRSP_OK);
        for (bool dovertex : {true, false})
        {
            // Drawn once per kind, so the single, batch and reach checks all see the same six
            // requests.
            const std::vector<trsp_request> requests = requestsOf(c, dovertex, seed);
            expectSameSingleRoutes(c, s, *network, dovertex, requests);
            expectSameBatch(c, s, *network, dovertex, requests);
            expectSameReach(c, s, *network, dovertex, requests);
        }
    }
}

}  // namespace

TEST(PreparedNetwork, AnswersAsTheReadingEntryPoints)
{
    const uint64_t cases = envOr("PREPARED_CASES", 60);
    const uint64_t first = envOr("PREPARED_SEED", 7100);
    // Stops after the first seed with a failure, whose trace names the seed. Running with
    // PREPARED_SEED set to it and PREPARED_CASES to 1 repeats just that seed. All three cases of a
    // seed run even if the first one fails.
    for (uint64_t seed = first; seed < first + cases && !::testing::Test::HasFailure(); ++seed)
    {
        expectPreparedLikeReading(makeRouteCase(seed, RuleReach::FiveEdges), seed);
        expectPreparedLikeReading(makeRouteCase(seed, RuleReach::Chains), seed);
        expectPreparedLikeReading(makeRandomTrspCase(seed, seed % 4 == 0 ? kMediumTrspCase : kSmallTrspCase),
                                  seed);
    }
}

// Renumbered for locality (and with scattered ids), the graph keeps the
// tables that map its order back to the input's; they travel in the image.
TEST(PreparedNetwork, RenumberedNetworksAnswerAsTheReadingEntryPoints)
{
    // Works through its lifetime alone, so it has to stay in scope for the whole loop. The reading
    // entry points run under it too.
    AlwaysRenumber renumber;
    const uint64_t cases = envOr("PREPARED_CASES", 60);
    // Seeds start at 0 here; PREPARED_SEED has no effect on this test. The same seed makes the
    // case and shuffles it.
    for (uint64_t seed = 0; seed < cases && !::testing::Test::HasFailure(); ++seed)
        expectPreparedLikeReading(shuffledTrspCase(makeRouteCase(seed, RuleReach::Chains), seed), seed);
}

namespace
{
// A network with every kind of section filled: loops, one-way edges, a
// rule of one via edge and a chain of three, spread ids.
TrspCase richNetwork()
{
    TrspCase c;
    // Edge 2 has a negative reverse cost and is the one-way edge, edge 4 is the loop at vertex 20,
    // and edge 900000 with vertex 7000000 spreads the ids. The other edges run both ways.
    c.edges = {{1, 10, 20, 1.0, 1.0},  {2, 20, 30, 2.0, -1.0}, {3, 30, 10, 1.5, 1.5},
               {4, 20, 20, 0.5, 0.5},  {5, 30, 40, 1.0, 1.0},  {900000, 40, 7000000, 3.0, 3.0},
               {6, 7000000, 10, 1.0, 1.0}};
    // The via edges are listed backwards from the restricted edge: {2, 1, 6} before edge 5 is the
    // drive 6, 1, 2, 5, through the vertices 7000000, 10, 20, 30, 40. Listed the other way round,
    // the chain would not be connected and could not be driven.
    c.restrictions = {makeRestriction(3, 100.0, {2}), makeRestriction(5, 50.0, {2, 1, 6})};
    return c;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// build the caller still gets whatever was written, so it should check the size before relying on
// the contents.
Image imageOf(const TrspCase &c, bool exact)
{
    Image image;
    trsp_network_summary summary{};
    EXPECT_EQ(buildImage(withExactViaChains(exact), c, image, summary), TRSP_OK);
    return image;
}

using network_image::ImageHeader;
using network_image::SectionEntry;

// The header lies at the very start of the image. The reference points into the vector's storage:
// it needs at least sizeof(ImageHeader) bytes and is invalid after a resize.
ImageHeader &headerOf(Image &image)
{
    return *reinterpret_cast<ImageHeader *>(image.data());
}
// The section table follows the header directly and is indexed by kind, so entry k starts at
// sizeof(ImageHeader) + k * sizeof(SectionEntry). The same limits hold as for headerOf.
SectionEntry &sectionOf(Image &image, network_image::SectionKind kind)
{
    return reinterpret_cast<SectionEntry *>(image.data() + sizeof(ImageHeader))[kind];
}
}  // namespace

TEST(PreparedNetwork, DamagedImagesAreRefused)
{
    // Set before the good image is built, so that the tables of a renumbered graph are among its
    // sections.
    AlwaysRenumber renumber;
    const Image good = imageOf(richNetwork(), true);
    // The cuts below assume that there is data behind the section table; on a shorter image,
    // resize would add bytes instead of cutting them off.
    ASSERT_GT(good.size(), network_image::kTableEnd);
    struct Damage
    {
        const char *name;
        void (*apply)(Image &);
    };
    const Damage damages[] = {
        {"empty", [](Image &i) { i.clear(); }},
        {"cut inside the header", [](Image &i) { i.resize(sizeof(ImageHeader) - 1); }},
        {"cut inside the section table", [](Image &i) { i.resize(network_image::kTableEnd - 1); }},
        {"cut after the section table", [](Image &i) { i.resize(network_image::kTableEnd); }},
        {"cut in half", [](Image &i) { i.resize(i.size() / 2); }},
        {"last block missing", [](Image &i) { i.resize(i.size() - network_image::kSectionAlignment); }},
        {"last byte missing", [](Image &i) { i.pop_back(); }},
        {"a block too many", [](Image &i) { i.resize(i.size() + network_image::kSectionAlignment); }},
        {"wrong magic", [](Image &i) { i[0] ^= 1; }},
        {"wrong version", [](Image &i) { ++headerOf(i).version; }},
        {"other record layouts", [](Image &i) { headerOf(i).fingerprint ^= 1; }},
        {"a section length off",
         [](Image &i) { sectionOf(i, network_image::kSuccessors).length += sizeof(Successor); }},
        {"a count off with its length",
         [](Image &i) {
             // The count and the byte length go up together, by one element and by 4 bytes, so
             // they still agree with each other. Comparing one with the other is not enough to
             // refuse this image, unlike the case before it, where only the length changes.
             ++headerOf(i).elementCount[network_image::kLoopEdges];
             sectionOf(i, network_image::kLoopEdges).length += sizeof(int32_t);
         }},
        {"an edge count that does not fit the arrays", [](Image &i) { ++headerOf(i).edgeCount; }},
        {"a section past the end",
         [](Image &i) { sectionOf(i, network_image::kChainStarts).offset = i.size() + 64; }},
        {"a section not aligned", [](Image &i) { sectionOf(i, network_image::kRules).offset += 8; }},
        {"a section of another kind", [](Image &i) { sectionOf(i, network_image::kEdges).kind = 1; }},
        {"a section over the header", [](Image &i) { sectionOf(i, network_image::kEdges).offset = 0; }},
    };
    for (const Damage &damage : damages)
    {
        SCOPED_TRACE(damage.name);
        // Every damage starts from a new copy of the good image, so each refusal has a single
        // cause.
        Image image = good;
        damage.apply(image);
        trsp_network *network = nullptr;
        // An empty vector may return a non-null data(), so null is passed explicitly for the empty
        // image.
        EXPECT_EQ(trsp_network_open(image.empty() ? nullptr : image.data(), image.size(), &network),
                  TRSP_BAD_IMAGE);
        // A refused open must not hand out a handle, as nobody would close it.
        EXPECT_EQ(network, nullptr);
    }
    // The whole image at an address that is not 8-byte aligned.
    std::vector<uint64_t> shifted(good.size() / 8 + 2);
    // Four bytes past an 8-byte boundary, so the address is a multiple of 4 but not of 8. The two
    // extra words leave room for the shift: 20 bytes get 4 words, 32 bytes, and need 24.
    auto *odd = reinterpret_cast<unsigned char *>(shifted.data()) + 4;
    std::memcpy(odd, good.data(), good.size());
    trsp_network *network = nullptr;
    EXPECT_EQ(trsp_network_open(odd, good.size(), &network), TRSP_BAD_IMAGE);
    // The undamaged one opens.
    const PlacedImage placed(good);
    // The control for all the refusals above: the same bytes, whole and aligned, must open.
    trsp_status status;
    EXPECT_TRUE(openImage(placed, &status) != nullptr);
    EXPECT_EQ(status, TRSP_OK);
}

namespace
{
// Counts the writes of a build and makes one of them fail. With failAt 0 no write fails, because
// calls is already 1 at the first comparison; the test uses that to learn how many writes a build
// makes.
struct FailingWriter
{
    int failAt; // the call that fails, from 1
    int calls = 0;
};

bool failOnCall(void *context, const void *, uint64_t)
{
    auto *writer = static_cast<FailingWriter *>(context);
    // Only the chosen call fails and later ones succeed again: with failAt 2 the answers are true,
    // false, true. A build that ignored the failure would therefore end with TRSP_OK and be
    // caught.
    return ++writer->calls != writer->failAt;
}
}  // namespace

TEST(PreparedNetwork, AFailedWriteEndsTheBuild)
{
    const TrspCase c = richNetwork();
    FailingWriter counting{0};
    trsp_network_summary summary{};
    ASSERT_EQ(trsp_network_build(nullptr, c.edges.data(), static_cast<uint32_t>(c.edges.size()),
                                 c.restrictions.data(), static_cast<int32_t>(c.restrictions.size()),
                                 TRSP_LANDMARKS_NONE, &failOnCall, &counting, &summary),
              TRSP_OK);
    // With at least 4 writes, calls / 2 is 2 or more. It must not become 0, since a writer with
    // failAt 0 never fails.
    ASSERT_GT(counting.calls, 3);
    // The first write, the second, one in the middle and the very last, after which no other write
    // could reveal the failure.
    for (int failAt : {1, 2, counting.calls / 2, counting.calls})
    {
        FailingWriter writer{failAt};
        EXPECT_EQ(trsp_network_build(nullptr, c.edges.data(), static_cast<uint32_t>(c.edges.size()),
                                     c.restrictions.data(), static_cast<int32_t>(c.restrictions.size()),
                                     TRSP_LANDMARKS_NONE, &failOnCall, &writer, &summary),
                  TRSP_WRITE_FAILED)
            << "failing call " << failAt;
    }
}

TEST(PreparedNetwork, TheBuildStopsAtTheMemoryLimitAndAtAnInterrupt)
{
    const TrspCase c = makeRandomTrspCase(3, kMediumTrspCase);
    Image image;
    trsp_network_summary summary{};
    EXPECT_EQ(buildImage(withMemoryLimit(2048), c, image, summary), TRSP_MEMORY_LIMIT);
    // The stopped build may already have appended bytes.
    image.clear();
    // This check asks to stop at the very first poll, so the build has to poll at least once to
    // pass.
    EXPECT_EQ(buildImage(withInterruptCheck([] { return true; }), c, image, summary), TRSP_INTERRUPTED);
}

// A request on an opened network holds its search, not the image: it runs
// within a limit below the image's size, and fails below its own need.
TEST(PreparedNetwork, TheMemoryLimitCoversTheRequestNotTheImage)
{
    const TrspCase c = makeRandomTrspCase(11, kMediumTrspCase);
    Image image;
    trsp_network_summary summary{};
    ASSERT_EQ(buildImage(trsp_call{}, c, image, summary), TRSP_OK);
    const PlacedImage placed(image);
    const Network network = openImage(placed);
    ASSERT_TRUE(network != nullptr);
    const int32_t from = c.edges.front().source, to = c.edges.back().target;
    path_element *path = nullptr;
    int32_t count = 0;
    trsp_call unlimited{};
    // Run without a limit to learn two things: the status to expect and, in peak_memory, the
    // request's need.
    const trsp_status status = trsp_network_route_vertices(&unlimited, network.get(), from, to, &path, &count);
    ASSERT_TRUE(status == TRSP_OK || status == TRSP_PATH_NOT_FOUND);
    if (status == TRSP_OK)
        std::free(path);
    // Without this the next call would prove nothing: a limit at the peak shows that the image is
    // not counted only if the image is larger than that limit.
    ASSERT_LT(unlimited.peak_memory, image.size());
    // The limit is tried from both sides. Exactly the peak must be enough and one byte less must
    // not, which also requires that the same request needs the same memory each time.
    trsp_call atPeak = withMemoryLimit(unlimited.peak_memory);
    EXPECT_EQ(trsp_network_route_vertices(&atPeak, network.get(), from, to, &path, &count), status);
    if (status == TRSP_OK)
        std::free(path);
    trsp_call below = withMemoryLimit(unlimited.peak_memory - 1);
    EXPECT_EQ(trsp_network_route_vertices(&below, network.get(), from, to, &path, &count), TRSP_MEMORY_LIMIT);
}

// The counts describe() reports, against counts taken from the records:
// an edge id counts once (its first row), a vertex when a kept edge has it.
TEST(PreparedNetwork, DescribeReportsTheCounts)
{
    for (uint64_t seed = 0; seed < 40; ++seed)
        for (bool exact : {false, true})
        {
            const TrspCase c = makeRouteCase(seed, RuleReach::FiveEdges);
            std::set<int32_t> ids, vertices;
            // insert().second is true only for the first row with an id, so a later row adds
            // neither an edge nor its vertices. Rows 5: 1 -> 2 and 5: 8 -> 9 would count as one
            // edge with the vertices 1 and 2.
            for (const edge &e : c.edges)
                if (ids.insert(e.id).second)
                {
                    vertices.insert(e.source);
                    vertices.insert(e.target);
                }
            bool longRule = false;
            // A negative entry marks an unused via place, so a rule is long when its first two
            // places are both filled, that is, from two via edges on.
            for (const restriction &r : c.restrictions)
                longRule |= r.via[0] >= 0 && r.via[1] >= 0;
            Image image;
            trsp_network_summary built{};
            ASSERT_EQ(buildImage(withExactViaChains(exact), c, image, built), TRSP_OK);
            const PlacedImage placed(image);
            const Network network = openImage(placed);
            ASSERT_TRUE(network != nullptr);
            trsp_network_summary described{};
            trsp_network_describe(network.get(), &described);
            // The summary filled in by the build and the one read back from the opened image must
            // both match the records.
            for (const trsp_network_summary &s : {built, described})
            {
                EXPECT_EQ(s.image_bytes, image.size());
                EXPECT_EQ(s.edge_count, static_cast<int64_t>(ids.size()));
                EXPECT_EQ(s.vertex_count, static_cast<int64_t>(vertices.size()));
                EXPECT_EQ(s.rule_count, static_cast<int64_t>(c.restrictions.size()));
                EXPECT_EQ(s.landmark_count, 0);
                EXPECT_EQ(s.exact_via_chains, exact);
                EXPECT_EQ(s.has_long_rules, longRule);
            }
        }
}

TEST(PreparedNetwork, LandmarkRequests)
{
    TrspCase negative = richNetwork();
    negative.restrictions.push_back(makeRestriction(1, -0.5, {6}));
    // A count from 1 to 64 is accepted at its ends, even 64 on a network of five vertices, while
    // 65 and -2 are refused. With a negative rule cost only an explicit count is refused; leaving
    // the choice to the engine, or asking for none, still builds.
    struct
    {
        const TrspCase network;
        int32_t landmarks;
        trsp_status status;
    } const cases[] = {
        {richNetwork(), TRSP_LANDMARKS_AUTO, TRSP_OK}, {richNetwork(), TRSP_LANDMARKS_NONE, TRSP_OK},
        {richNetwork(), 1, TRSP_OK},                   {richNetwork(), 64, TRSP_OK},
        {richNetwork(), 65, TRSP_UNEXPECTED},          {richNetwork(), -2, TRSP_UNEXPECTED},
        {negative, TRSP_LANDMARKS_AUTO, TRSP_OK},      {negative, TRSP_LANDMARKS_NONE, TRSP_OK},
        {negative, 8, TRSP_NEGATIVE_TURN_COST},
    };
    for (const auto &c : cases)
    {
        Image image;
        trsp_network_summary summary{};
        EXPECT_EQ(buildImage(trsp_call{}, c.network, image, summary, c.landmarks), c.status)
            << c.landmarks << " landmarks, " << c.network.restrictions.size() << " rules";
    }
}

// The build releases the records once it has copied them: records
// scribbled over at the release leave the image as it is without one.
TEST(PreparedNetwork, TheBuildReadsNoRecordAfterReleasingThem)
{
    const TrspCase c = makeRouteCase(5, RuleReach::Chains);
    Image plain;
    trsp_network_summary summary{};
    ASSERT_EQ(buildImage(withExactViaChains(true), c, plain, summary), TRSP_OK);

    // Holds its own copy of the records, so the callback can overwrite them while c stays as it
    // was. The build reads from this copy, which is what makes the overwriting count.
    struct Released
    {
        TrspCase records;
        int calls = 0;
    } released{c, 0};
    trsp_call call = withExactViaChains(true);
    call.input_release = [](void *context) {
        auto *r = static_cast<Released *>(context);
        ++r->calls;
        // Bytes of 0xff turn the 32-bit ids into -1 and the double costs into NaN, so a record
        // read after the release would very likely change the image. The vectors keep their sizes;
        // only their contents are overwritten.
        std::memset(r->records.edges.data(), 0xff, r->records.edges.size() * sizeof(edge));
        std::memset(r->records.restrictions.data(), 0xff, r->records.restrictions.size() * sizeof(restriction));
    };
    call.input_release_context = &released;
    Image image;
    ASSERT_EQ(buildImage(call, released.records, image, summary), TRSP_OK);
    EXPECT_EQ(released.calls, 1);
    // Compared byte for byte, which also requires that two builds from equal records write
    // identical images.
    EXPECT_TRUE(image == plain);
}

namespace
{
// Adds the costs in row order; an answer without rows has a total of 0.
double rowTotal(const Answer &a)
{
    double total = 0.0;
    for (const path_element &row : a.rows)
        total += row.cost;
    return total;
}

// A route on an image with landmarks, with and without their guide: the
// same status and the same total.
void expectGuidedLikePlain(const TrspCase &c, const Settings &s, uint64_t seed)
{
    Image written;
    trsp_network_summary summary{};
    // Built without the poll check, while the searches below keep theirs.
    ASSERT_EQ(buildImage(landmarkBuildCall(s), c, written, summary, TRSP_LANDMARKS_AUTO), TRSP_OK);
    const PlacedImage placed(written);
    const Network network = openImage(placed);
    ASSERT_TRUE(network);
    for (const trsp_request &r : requestsOf(c, true, seed))
    {
        // Indexed by guided: 0 is the plain search, 1 the one with landmarks.
        Answer answers[2];
        for (bool guided : {false, true})
        {
            path_element *path = nullptr;
            int32_t count = 0;
            trsp_call call = callFor(s);
            call.use_landmarks = guided;
            const trsp_status status =
                trsp_network_route_vertices(&call, network.get(), r.start_id, r.end_id, &path, &count);
            answers[guided] = answer(status, path, count);
        }
        EXPECT_EQ(answers[1].status, answers[0].status) << r.start_id << " -> " << r.end_id;
        // Only the totals have to agree, since two different routes can cost the same. They are
        // compared without a tolerance, so a difference in the last bit counts.
        EXPECT_EQ(rowTotal(answers[1]), rowTotal(answers[0])) << r.start_id << " -> " << r.end_id;
    }
}
}  // namespace

TEST(PreparedNetwork, LandmarkRoutesHaveThePlainTotals)
{
    const uint64_t first = envOr("PREPARED_SEED", 7100);
    for (uint64_t seed = first; seed < first + envOr("PREPARED_CASES", 60) && !::testing::Test::HasFailure(); ++seed)
        for (const Settings &s : kSettings)
        {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            // Rules over whole chains are used only with the exact settings; the others get rules
            // of the OneEdge kind.
            expectGuidedLikePlain(makeRouteCase(seed, s.exact ? RuleReach::Chains : RuleReach::OneEdge), s, seed);
        }
}

TEST(PreparedNetwork, LandmarksAskedForWithANegativeTurnCostAreRefused)
{
    // Two edges in a row, 1 -> 2 -> 3, where turning from edge 1 into edge 2 costs -0.5.
    const TrspCase c = vertexRequest({{1, 1, 2, 1.0, 1.0}, {2, 2, 3, 1.0, 1.0}},
                                     {makeRestriction(2, -0.5, {1})}, 1, 3);
    Image written;
    trsp_network_summary summary{};
    EXPECT_EQ(buildImage(landmarkBuildCall(kSettings[0]), c, written, summary, 4), TRSP_NEGATIVE_TURN_COST);
    written.clear();
    ASSERT_EQ(buildImage(landmarkBuildCall(kSettings[0]), c, written, summary, TRSP_LANDMARKS_AUTO), TRSP_OK);
    // Left to choose, the engine builds the image but goes without landmarks, as a negative turn
    // cost rules them out.
    EXPECT_EQ(summary.landmark_count, 0);
    written.clear();
    // The same edges with the sign of the turn cost changed, so the cost alone explains the
    // different outcome.
    const TrspCase positive = vertexRequest(c.edges, {makeRestriction(2, 0.5, {1})}, 1, 3);
    ASSERT_EQ(buildImage(landmarkBuildCall(kSettings[0]), positive, written, summary, TRSP_LANDMARKS_AUTO),
              TRSP_OK);
    // As many landmarks as the network has vertices: 1, 2 and 3.
    EXPECT_EQ(summary.landmark_count, 3);
}
