/*
 * fuzz_engine.cpp
 *
 * libFuzzer target for the engine entry points.  Each input is decoded
 * into edges, restrictions and a request (engine_input.h), run through
 * trsp_route_vertices or trsp_route_edges under a call with an interrupt
 * check, and checked: the contract of the call (engine_contract.h), the
 * rule list the entry point built, and, unless it was interrupted, that a
 * second, identical call gives the identical answer (a difference means a
 * read of memory the engine never wrote, or state left over from the
 * previous call).  Without exact via chains the second call goes through
 * the older trsp_node_wrapper or trsp_edge_wrapper, which must answer as
 * the call they wrap.  A broken check aborts, so libFuzzer keeps the input
 * as a crash.
 *
 * FUZZ_ENGINE_PRINT=1 prints every decoded case, to turn a saved input
 * into a readable report: FUZZ_ENGINE_PRINT=1 ./fuzz_engine FILE
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/GraphDefinition.h"
#include "engine_contract.h"
#include "engine_input.h"
#include "text_format.h"

extern RuleList ruleTable;

namespace
{
bool printEachCase = false;

/* The interrupt check: lets a budget of polls pass, then reports an
 * interrupt on every later poll. */
unsigned pollsLeft = 0;
bool interruptReported = false;

bool budgetedInterruptCheck()
{
    if (pollsLeft == 0)
    {
        interruptReported = true;
        return true;
    }
    --pollsLeft;
    return false;
}

/* What the out-parameters hold before the call, to see whether it wrote
 * them. */
path_element untouchedRow;
const char *const kUntouchedMessage = "(untouched)";
constexpr int32_t kUntouchedCount = INT32_MIN + 12345;
/* Handed over when there are no edges, so that a read would be caught. */
const edge noEdge{};

/* The older entry points take no call, so they can only repeat a request
 * that needs none of its settings. */
bool olderFormAnswers(const EngineRequest &q)
{
    return !q.exactViaChains;
}

EngineCall callEngine(const EngineRequest &q, bool throughOlderForm)
{
    pollsLeft = q.interruptBudget;
    interruptReported = false;
    path_element *path = &untouchedRow;
    int32_t count = kUntouchedCount;
    const char *message = kUntouchedMessage;
    const edge *edges = q.edges.empty() ? &noEdge : q.edges.data();
    const restriction *restricts = q.restrictions.empty() ? nullptr : q.restrictions.data();
    const uint32_t edgeCount = static_cast<uint32_t>(q.edges.size());
    const int32_t restrictCount = static_cast<int32_t>(q.restrictions.size());

    EngineCall call;
    if (throughOlderForm)
        call.returned = q.edgeMode
            ? trsp_edge_wrapper(edges, edgeCount, restricts, restrictCount, q.start, q.startPosition, q.end,
                                q.endPosition, q.directed, q.hasReverseCost, &path, &count, &message)
            : trsp_node_wrapper(edges, edgeCount, restricts, restrictCount, q.start, q.end, q.directed,
                                q.hasReverseCost, &path, &count, &message);
    else
    {
        trsp_call context{};
        context.interrupt_check = budgetedInterruptCheck;
        context.exact_via_chains = q.exactViaChains;
        const trsp_status status = q.edgeMode
            ? trsp_route_edges(&context, edges, edgeCount, restricts, restrictCount, q.start, q.startPosition,
                               q.end, q.endPosition, &path, &count)
            : trsp_route_vertices(&context, edges, edgeCount, restricts, restrictCount, q.start, q.end, &path,
                                  &count);
        call.returned = status == TRSP_OK ? 0 : -1;
        if (status != TRSP_OK)
            message = trsp_status_message(status);
    }
    call.interruptReported = interruptReported;
    call.pathUntouched = path == &untouchedRow && count == kUntouchedCount;
    call.messageUntouched = message == kUntouchedMessage;
    call.message = message;
    call.count = count;
    if (path != &untouchedRow && path != nullptr)
    {
        /* A walk visits each of the 2 * (edges + 2 virtual) traversals at
         * most once, plus the closing row; more rows are not read. */
        const int32_t plausible = static_cast<int32_t>(2 * (q.edges.size() + 2) + 1);
        if (call.returned == 0 && count >= 1 && count <= plausible)
            call.rows.assign(path, path + count);
        std::free(path);
    }
    return call;
}

/* The rule list must hold one entry per restriction: its cost, the target
 * id, then the via ids up to the first negative slot. */
std::string ruleTableViolation(const EngineRequest &q)
{
    if (ruleTable.size() != q.restrictions.size())
        return formatText("the rule list has %zu entries for %zu restrictions", ruleTable.size(),
                          q.restrictions.size());
    for (size_t i = 0; i < ruleTable.size(); ++i)
    {
        const restriction &r = q.restrictions[i];
        const RuleListEntry &entry = ruleTable[i];
        int32_t expected[1 + TRSP_MAX_VIA] = {r.target_id};
        int32_t length = 1;
        while (length <= TRSP_MAX_VIA && r.via[length - 1] >= 0)
        {
            expected[length] = r.via[length - 1];
            ++length;
        }
        const bool sameCost = std::memcmp(&entry.cost, &r.to_cost, sizeof(double)) == 0;
        if (!sameCost || entry.idCount != length ||
            std::memcmp(entry.ids, expected, sizeof(int32_t) * static_cast<size_t>(length)) != 0)
            return formatText("rule list entry %zu does not match restriction %zu", i, i);
    }
    return "";
}

bool sameOutcome(const EngineCall &a, const EngineCall &b)
{
    return a.returned == b.returned && a.messageUntouched == b.messageUntouched &&
        (a.messageUntouched || std::strcmp(a.message, b.message) == 0) && a.count == b.count &&
        a.rows.size() == b.rows.size() &&
        (a.rows.empty() ||
         std::memcmp(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(path_element)) == 0);
}

[[noreturn]] void reportBrokenContract(const std::string &fault, const EngineRequest &q,
                                       const EngineCall &call)
{
    std::fprintf(stderr, "engine contract broken: %s\n%s%s", fault.c_str(), describeEngineRequest(q).c_str(),
                 describeCall(call).c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *print = std::getenv("FUZZ_ENGINE_PRINT");
    printEachCase = print != nullptr && *print != '\0' && std::strcmp(print, "0") != 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const EngineRequest request = decodeEngineRequest(data, size);
    if (printEachCase)
        std::fputs(describeEngineRequest(request).c_str(), stderr);

    const EngineCall first = callEngine(request, false);
    if (printEachCase)
        std::fputs(describeCall(first).c_str(), stderr);
    std::string fault = contractViolation(request, first);
    if (fault.empty())
        fault = ruleTableViolation(request);
    if (!fault.empty())
        reportBrokenContract(fault, request, first);

    /* An interrupted call has nothing to compare, and repeating it would
     * double the cost of the slowest inputs. */
    if (first.interruptReported)
        return 0;
    const EngineCall second = callEngine(request, olderFormAnswers(request));
    if (!sameOutcome(first, second))
        reportBrokenContract("a second identical call answered differently:\n" + describeCall(second),
                             request, first);
    return 0;
}
