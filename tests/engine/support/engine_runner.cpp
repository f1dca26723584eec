/*
 * Turns vectors into the pointer and count arguments of the engine's C entry points, calls them,
 * and packs what comes back into an Outcome that tests can compare and print. Each route runner
 * starts from a null path, a zero count and a null message, and ends in collect, which copies the
 * rows and releases the engine's array. Runners that take a trsp_call receive a status, so codeOf
 * reduces it to a code and a message before collect runs. The expected side of a comparison is
 * built by found and failed in the same shape.
 */
#include "engine_runner.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ostream>

// Two NaN costs with the same bits count as equal here, which a plain == on the doubles would
// deny.
bool operator==(const Row &a, const Row &b)
{
    /* Bitwise on the cost: -0.0 and 0.0 are different answers here. */
    return a.vertex == b.vertex && a.edge == b.edge && std::memcmp(&a.cost, &b.cost, sizeof(double)) == 0;
}

std::ostream &operator<<(std::ostream &out, const Row &row)
{
    // At a stream's default of six digits, 0.1 + 0.2 and 0.3 both print as 0.3, though operator==
    // tells them apart.
    return out << "(" << row.vertex << ", " << row.edge << ", " << row.cost << ")";
}

double Outcome::total() const
{
    // A failure from collect has no rows and so totals 0.0, just like a success without rows; code
    // tells the two apart.
    double sum = 0.0;
    for (const Row &row : rows)
        sum += row.cost;
    return sum;
}

std::ostream &operator<<(std::ostream &out, const Outcome &outcome)
{
    if (outcome.code != 0)
        return out << "failed(" << outcome.code << ", \"" << outcome.message << "\")";
    out << "found[";
    for (size_t i = 0; i < outcome.rows.size(); ++i)
        out << (i ? " " : "") << outcome.rows[i];
    return out << "]";
}

bool operator==(const Outcome &a, const Outcome &b)
{
    // Row order counts, and so does the exact message text.
    return a.code == b.code && a.message == b.message && a.rows == b.rows;
}

restriction makeRestriction(int32_t target, double cost, std::vector<int32_t> via)
{
    restriction r;
    r.target_id = target;
    r.to_cost = cost;
    // The -1 filler ends the chain for readers that stop at the first negative slot, as RouteModel
    // does: via {7, 4} is stored as 7, 4, -1 and so on. Entries past TRSP_MAX_VIA are dropped.
    for (int i = 0; i < TRSP_MAX_VIA; ++i)
        r.via[i] = i < static_cast<int>(via.size()) ? via[static_cast<size_t>(i)] : -1;
    return r;
}

namespace
{
// Takes over path on success: the rows are copied out and the array goes back through std::free,
// so callers must not touch it afterwards. On failure neither path nor count is read.
Outcome collect(int32_t code, path_element *path, int32_t count, const char *message)
{
    Outcome outcome;
    outcome.code = code;
    if (code != 0)
    {
        // A null message gets a placeholder text, since building a std::string from a null pointer
        // is undefined.
        outcome.message = message ? message : "<no message>";
        return outcome;
    }
    for (int32_t i = 0; i < count; ++i)
        outcome.rows.push_back(Row{path[i].vertex_id, path[i].edge_id, path[i].cost});
    // A null path with a zero count passes through unharmed, because freeing null does nothing.
    std::free(path);
    return outcome;
}
}  // namespace

Outcome runVertex(const std::vector<edge> &edges, const std::vector<restriction> &restrictions, int32_t start,
                  int32_t end, bool directed)
{
    path_element *path = nullptr;
    int32_t count = 0;
    const char *message = nullptr;
    // data() of an empty vector may or may not be null, so an empty restriction list is passed as
    // an explicit null.
    int32_t code = trsp_node_wrapper(edges.data(), static_cast<uint32_t>(edges.size()),
                                     restrictions.empty() ? nullptr : restrictions.data(),
                                     static_cast<int32_t>(restrictions.size()), start, end, directed, true,
                                     &path, &count, &message);
    return collect(code, path, count, message);
}

Outcome runEdge(const std::vector<edge> &edges, const std::vector<restriction> &restrictions,
                int32_t startEdge, double startPos, int32_t endEdge, double endPos, bool directed)
{
    path_element *path = nullptr;
    int32_t count = 0;
    const char *message = nullptr;
    int32_t code = trsp_edge_wrapper(edges.data(), static_cast<uint32_t>(edges.size()),
                                     restrictions.empty() ? nullptr : restrictions.data(),
                                     static_cast<int32_t>(restrictions.size()), startEdge, startPos, endEdge,
                                     endPos, directed, true, &path, &count, &message);
    return collect(code, path, count, message);
}

namespace
{
// On success *message is left as the caller set it. Every other status becomes -1, so only the
// text tells one failure from another.
int32_t codeOf(trsp_status status, const char **message)
{
    if (status == TRSP_OK)
        return 0;
    *message = trsp_status_message(status);
    return -1;
}
}  // namespace

Outcome runVertex(trsp_call &call, const std::vector<edge> &edges,
                  const std::vector<restriction> &restrictions, int32_t start, int32_t end)
{
    path_element *path = nullptr;
    int32_t count = 0;
    const char *message = nullptr;
    const trsp_status status = trsp_route_vertices(&call, edges.data(), static_cast<uint32_t>(edges.size()),
                                                   restrictions.empty() ? nullptr : restrictions.data(),
                                                   static_cast<int32_t>(restrictions.size()), start, end,
                                                   &path, &count);
    // This must stay a statement of its own: nested in collect's argument list, codeOf might run
    // after message had already been read, as the order of arguments is unspecified.
    const int32_t code = codeOf(status, &message);
    return collect(code, path, count, message);
}

Outcome runEdge(trsp_call &call, const std::vector<edge> &edges, const std::vector<restriction> &restrictions,
                int32_t startEdge, double startPos, int32_t endEdge, double endPos)
{
    path_element *path = nullptr;
    int32_t count = 0;
    const char *message = nullptr;
    const trsp_status status = trsp_route_edges(&call, edges.data(), static_cast<uint32_t>(edges.size()),
                                                restrictions.empty() ? nullptr : restrictions.data(),
                                                static_cast<int32_t>(restrictions.size()), startEdge,
                                                startPos, endEdge, endPos, &path, &count);
    const int32_t code = codeOf(status, &message);
    return collect(code, path, count, message);
}

int32_t runBatchCall(trsp_call *call, const edge *edges, uint32_t edgeCount, const restriction *restricts,
                     int32_t restrictCount, bool dovertex, const trsp_request *requests, int32_t requestCount,
                     bool keepRows, int32_t threads, trsp_batch_result *result, int32_t *failedRequest,
                     const char **message)
{
    // Nothing is copied or released here; whatever the batch writes to result stays with the
    // caller.
    return codeOf(trsp_route_batch(call, edges, edgeCount, restricts, restrictCount, dovertex, requests,
                                   requestCount, keepRows, threads, result, failedRequest),
                  message);
}

trsp_call withMemoryLimit(uint64_t bytes)
{
    // The empty braces initialise the fields not assigned below, which would otherwise hold
    // indeterminate values.
    trsp_call call{};
    call.memory_limit = bytes;
    return call;
}

trsp_call withExactViaChains(bool on)
{
    trsp_call call{};
    call.exact_via_chains = on;
    return call;
}

trsp_call withInterruptCheck(trsp_interrupt_check check)
{
    trsp_call call{};
    call.interrupt_check = check;
    return call;
}

Outcome found(std::vector<Row> rows)
{
    Outcome outcome;
    outcome.rows = std::move(rows);
    return outcome;
}

Outcome failed(const std::string &message)
{
    Outcome outcome;
    // The same code that codeOf gives, so a failure through a trsp_call matches when its text
    // does.
    outcome.code = -1;
    outcome.message = message;
    return outcome;
}

std::string caseName(const char *description)
{
    std::string name;
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold. "a->b, 2" becomes a__b__2; descriptions that differ only in punctuation end up
    // with the same name.
    for (const char *p = description; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
