// The release of the input records once the graph holds its copy: the
// single entry points call the call's function exactly once and read the
// records no more; batches never call it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_runner.h"
#include "random_trsp_case.h"

namespace
{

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

trsp_call releasing(ReleasedInput &input)
{
    trsp_call call{};
    call.input_release = poisonRecords;
    call.input_release_context = &input;
    return call;
}

TEST(InputRelease, SingleRequestsReleaseOnceAndAnswerAsBefore)
{
    for (uint64_t seed = 1; seed <= 120; ++seed)
    {
        const bool renumber = seed % 2 == 0;
        const TrspCase original = makeRandomTrspCase(seed, kMediumTrspCase);
        const TrspCase c = renumber ? shuffledTrspCase(original, seed) : original;
        const TrspOutcome expected = runEngineWithPollBudget(c, kPollBudget);

        TrspCase released = c;
        ReleasedInput input{&released.edges};
        const TrspOutcome got = runEngineWithPollBudget(released, kPollBudget, releasing(input));

        SCOPED_TRACE(describeTrspCase(c));
        EXPECT_TRUE(sameTrspOutcome(expected, got))
            << "expected " << describeTrspOutcome(expected) << "\ngot " << describeTrspOutcome(got);
        /* An empty network fails before there is a graph to build from it. */
        EXPECT_EQ(input.calls, c.edges.empty() ? 0 : 1);
    }
}

TEST(InputRelease, ReleaseIsNotCalledByTheNextRequest)
{
    const TrspCase c = makeRandomTrspCase(7, kMediumTrspCase);
    TrspCase first = c;
    ReleasedInput input{&first.edges};
    runEngineWithPollBudget(first, kPollBudget, releasing(input));
    ASSERT_EQ(input.calls, 1);

    runEngineWithPollBudget(c, kPollBudget);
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
        trsp_call call = releasing(input);
        trsp_batch_result result{};
        int32_t failed = -1;
        const char *message = nullptr;
        const int32_t code = runBatchCall(&call, records.data(), static_cast<uint32_t>(records.size()),
                                          c.restrictions.data(), static_cast<int32_t>(c.restrictions.size()),
                                          dovertex, dovertex ? &requests[0] : &requests[1], 1, true, 2,
                                          &result, &failed, &message);
        if (code == 0)
            trsp_batch_free(&result);
        EXPECT_EQ(input.calls, 0);
    }
}

}  // namespace
