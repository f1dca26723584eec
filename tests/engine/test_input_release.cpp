// The release of the input records once the graph holds its copy: the
// single entry points call the installed function exactly once and read
// the records no more; batches never call it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "random_trsp_case.h"

namespace
{

const TrspEntryPoints kEngine{&::trsp_node_wrapper, &::trsp_edge_wrapper};
/* Negative rule costs can make a random request endless. */
constexpr int kPollBudget = 40;

/* The records a request was given and how often they were released.  The
 * release overwrites them, as a freed and reused block would be. */
struct ReleasedInput
{
    std::vector<edge> *records = nullptr;
    int calls = 0;
};

void poisonRecords(void *context)
{
    auto *input = static_cast<ReleasedInput *>(context);
    ++input->calls;
    std::memset(input->records->data(), 0x5a, input->records->size() * sizeof(edge));
}

TEST(InputRelease, SingleRequestsReleaseOnceAndAnswerAsBefore)
{
    for (uint64_t seed = 1; seed <= 120; ++seed)
    {
        const bool renumber = seed % 2 == 0;
        const TrspCase original = makeRandomTrspCase(seed, kMediumTrspCase);
        const TrspCase c = renumber ? shuffledTrspCase(original, seed) : original;
        const TrspOutcome expected = runTrspCaseWithPollBudget(c, kEngine, kPollBudget);

        TrspCase released = c;
        ReleasedInput input{&released.edges};
        trsp_set_input_release(poisonRecords, &input);
        const TrspOutcome got = runTrspCaseWithPollBudget(released, kEngine, kPollBudget);
        trsp_set_input_release(nullptr, nullptr);

        SCOPED_TRACE(describeTrspCase(c));
        EXPECT_TRUE(sameTrspOutcome(expected, got))
            << "expected " << describeTrspOutcome(expected) << "\ngot " << describeTrspOutcome(got);
        /* An empty network fails before there is a graph to build from it. */
        EXPECT_EQ(input.calls, c.edges.empty() ? 0 : 1);
    }
}

TEST(InputRelease, ReleaseIsUninstalledAfterItsCall)
{
    const TrspCase c = makeRandomTrspCase(7, kMediumTrspCase);
    TrspCase first = c;
    ReleasedInput input{&first.edges};
    trsp_set_input_release(poisonRecords, &input);
    runTrspCaseWithPollBudget(first, kEngine, kPollBudget);
    ASSERT_EQ(input.calls, 1);

    runTrspCaseWithPollBudget(c, kEngine, kPollBudget);
    EXPECT_EQ(input.calls, 1);
}

TEST(InputRelease, BatchesNeverRelease)
{
    const TrspCase c = makeRandomTrspCase(11, kMediumTrspCase);
    std::vector<edge> records = c.edges;
    ReleasedInput input{&records};
    const std::vector<trsp_request> requests{{c.edges.front().source, c.edges.back().target, 0.0, 0.0},
                                             {c.edges.front().id, c.edges.back().id, 0.5, 0.5}};
    for (const bool dovertex : {true, false})
    {
        trsp_set_input_release(poisonRecords, &input);
        trsp_batch_result result{};
        int32_t failed = -1;
        const char *message = nullptr;
        const int32_t code = trsp_batch_wrapper(records.data(), static_cast<uint32_t>(records.size()),
                                                c.restrictions.data(), static_cast<int32_t>(c.restrictions.size()),
                                                dovertex, dovertex ? &requests[0] : &requests[1], 1, true, 2,
                                                &result, &failed, &message);
        trsp_set_input_release(nullptr, nullptr);
        if (code == 0)
            trsp_batch_free(&result);
        EXPECT_EQ(input.calls, 0);
    }
}

} // namespace
