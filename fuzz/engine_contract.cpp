/*
 * engine_contract.cpp
 *
 * The checks behind contractViolation.  Edge ids are resolved the way the
 * engine stores them: the first record with an id is the edge, later ones
 * are dropped, and only stored edges make their end nodes exist.
 */
#include "engine_contract.h"

#include <cstring>
#include <map>
#include <set>

#include "text_format.h"

namespace
{
const char *const kSourceNotFound = "Source Not Found";
const char *const kDestinationNotFound = "Destination Not Found";
const char *const kOutOfMemory = "Out of memory";
const char *const kNegativeCycle = "Path contains a negative cost cycle";
const char *const kKnownMessages[] = {kSourceNotFound, kDestinationNotFound,     "Path Not Found",
                                      kOutOfMemory,    TRSP_INTERRUPTED_MESSAGE, kNegativeCycle};

bool same(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

/* The cost test: NaN and negative costs close a direction. */
bool open(double cost)
{
    return cost >= 0;
}

/* A position strictly inside its edge (or outside 0..1, or NaN) makes a
 * virtual node; exactly 0 and 1 stand for the edge's end nodes. */
bool insideEdge(double position)
{
    return !(position == 0.0 || position == 1.0);
}

struct Network
{
    std::map<int32_t, edge> byId;
    std::set<int32_t> nodes;

    explicit Network(const std::vector<edge> &edges)
    {
        for (const edge &e : edges)
            if (byId.emplace(e.id, e).second)
            {
                nodes.insert(e.source);
                nodes.insert(e.target);
            }
    }

    const edge *find(int32_t id) const
    {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : &it->second;
    }
};

/* A one-way virtual edge between a point inside an edge and one of its end
 * nodes, with the share of the edge's cost it carries. */
struct Leg
{
    bool exists;
    int32_t node;
    double cost;
};

void startLegs(const edge &s, double position, Leg legs[2])
{
    legs[0] = {open(s.cost), s.target, s.cost * (1 - position)};
    legs[1] = {open(s.reverse_cost), s.source, s.reverse_cost * position};
}

void endLegs(const edge &e, double position, Leg legs[2])
{
    legs[0] = {open(e.cost), e.source, e.cost * position};
    legs[1] = {open(e.reverse_cost), e.target, e.reverse_cost * (1 - position)};
}

/* Whether a usable leg meets `node`; with `cost`, one that costs exactly
 * that (a first row carries its leg's own cost). */
bool usableLeg(const Leg legs[2], int32_t node, const double *cost = nullptr)
{
    for (int k = 0; k < 2; ++k)
        if (legs[k].exists && legs[k].node == node && open(legs[k].cost) &&
            (cost == nullptr || legs[k].cost == *cost))
            return true;
    return false;
}

std::string failureViolation(const EngineRequest &q, const Network &net, const EngineCall &call)
{
    if (!call.pathUntouched)
        return "failed, yet wrote the result out-parameters";
    if (call.message == nullptr)
        return "failed without a message";
    bool known = false;
    for (const char *text : kKnownMessages)
        known = known || same(call.message, text);
    if (!known)
        return formatText("failed with the unexpected message \"%s\"", call.message);
    /* Nothing this small can exhaust memory; this message here means a
     * size computation went wrong. */
    if (same(call.message, kOutOfMemory))
        return "reported \"Out of memory\" for a graph of at most a few hundred edges";

    const bool interrupted = same(call.message, TRSP_INTERRUPTED_MESSAGE);
    if (interrupted != call.interruptReported)
        return interrupted
            ? "reported an interrupt that the check never signalled"
            : formatText("the check signalled an interrupt, yet the call ended with \"%s\"", call.message);
    if (interrupted)
        return "";

    if (same(call.message, kNegativeCycle))
    {
        bool negativeRule = false;
        for (const restriction &r : q.restrictions)
            negativeRule = negativeRule || r.to_cost < 0;
        return negativeRule ? "" : "a predecessor cycle without any negative restriction cost";
    }

    const bool sourceMissing = same(call.message, kSourceNotFound);
    const bool destinationMissing = same(call.message, kDestinationNotFound);
    if (!q.edgeMode)
    {
        const bool startKnown = net.nodes.count(q.start) != 0;
        const bool endKnown = net.nodes.count(q.end) != 0;
        if (sourceMissing != !startKnown)
            return formatText("start vertex %s the input, yet the message is \"%s\"",
                              startKnown ? "is a node of" : "is not in", call.message);
        if (startKnown && destinationMissing != !endKnown)
            return formatText("end vertex %s the input, yet the message is \"%s\"",
                              endKnown ? "is a node of" : "is not in", call.message);
        return "";
    }

    /* Edge mode: an unknown edge id, or a point inside an edge that has no
     * open direction (its virtual node has no edge), is not found. */
    const edge *s = net.find(q.start);
    const edge *e = net.find(q.end);
    if (s == nullptr || e == nullptr)
    {
        const char *expected = s == nullptr ? kSourceNotFound : kDestinationNotFound;
        return same(call.message, expected)
            ? ""
            : formatText("%s edge is not in the input, yet the message is \"%s\"",
                         s == nullptr ? "start" : "end", call.message);
    }
    if (sourceMissing && !(insideEdge(q.startPosition) && !open(s->cost) && !open(s->reverse_cost)))
        return "\"Source Not Found\" for a start edge of the input that can be left";
    if (destinationMissing && !(insideEdge(q.endPosition) && !open(e->cost) && !open(e->reverse_cost)))
        return "\"Destination Not Found\" for an end edge of the input that can be reached";
    return "";
}

/* The one-row answer along the single edge that holds both points. */
std::string directRouteViolation(const EngineRequest &q, const edge &s, const path_element &row)
{
    const bool forward = q.endPosition >= q.startPosition;
    const double cost = forward ? s.cost : s.reverse_cost;
    const double direct = forward ? cost * (q.endPosition - q.startPosition)
                                  : cost * (q.startPosition - q.endPosition);
    if (!open(cost))
        return "the one-row answer runs along a closed direction of the edge";
    if (!(row.cost == direct))
        return formatText("the one-row answer costs %.17g, the direct route along the edge %.17g", row.cost,
                          direct);
    return "";
}

/* The rows must be a walk from the start to the end: each row enters its
 * edge at the node the walk has reached, in an open direction, and the
 * first row costs its edge's own traversal. */
std::string walkViolation(const EngineRequest &q, const Network &net, const std::vector<path_element> &rows)
{
    const edge *s = q.edgeMode ? net.find(q.start) : nullptr;
    const edge *e = q.edgeMode ? net.find(q.end) : nullptr;
    if (q.edgeMode && (s == nullptr || e == nullptr))
        return "found a path between edges that are not in the input";
    const size_t n = rows.size();

    const bool startInside = q.edgeMode && insideEdge(q.startPosition);
    const bool endInside = q.edgeMode && insideEdge(q.endPosition);
    const size_t traversals = endInside ? n : n - 1;
    if (!endInside)
    {
        const int32_t endNode = !q.edgeMode ? q.end : q.endPosition == 0.0 ? e->source : e->target;
        const path_element &last = rows[n - 1];
        if (n < 2 || last.vertex_id != endNode || last.edge_id != -1 || !(last.cost == 0.0))
            return formatText("the path does not close with the row (%d, -1, 0)", endNode);
    }
    else if (n == 0 || (startInside && n < 2))
        return "too few rows to go from the start point to the end point";

    int32_t at = startInside ? -1 : !q.edgeMode ? q.start : q.startPosition == 0.0 ? s->source : s->target;
    for (size_t i = 0; i < traversals; ++i)
    {
        const path_element &row = rows[i];
        if (row.vertex_id != at)
            return formatText("row %zu enters at vertex %d, but the walk is at %d", i, row.vertex_id, at);
        Leg legs[2];
        double ownCost;
        int32_t reached;
        if (i == 0 && startInside)
        {
            startLegs(*s, q.startPosition, legs);
            reached = rows[1].vertex_id;
            ownCost = row.cost;
            if (row.edge_id != q.start || !usableLeg(legs, reached, &row.cost))
                return "the first row is not a usable part of the start edge";
        }
        else if (i + 1 == traversals && endInside)
        {
            endLegs(*e, q.endPosition, legs);
            if (row.edge_id != q.end)
                return "the last row does not name the end edge";
            if (!usableLeg(legs, row.vertex_id, i == 0 ? &row.cost : nullptr))
                return "the last row is not a usable part of the end edge";
            ownCost = row.cost;
            reached = -1;
        }
        else
        {
            const edge *d = net.find(row.edge_id);
            if (d == nullptr)
                return formatText("row %zu names edge %d, which is not in the input", i, row.edge_id);
            const bool forward = row.vertex_id == d->source;
            if (!forward && row.vertex_id != d->target)
                return formatText("row %zu enters edge %d at vertex %d, which is not one of its ends", i,
                                  row.edge_id, row.vertex_id);
            ownCost = forward ? d->cost : d->reverse_cost;
            if (!open(ownCost))
                return formatText("row %zu travels edge %d in a closed direction", i, row.edge_id);
            reached = forward ? d->target : d->source;
        }
        if (i == 0 && !(row.cost == ownCost))
            return formatText("the first row costs %.17g, its traversal %.17g", row.cost, ownCost);
        at = reached;
    }
    if (!endInside && rows[n - 1].vertex_id != at)
        return formatText("the closing row names vertex %d, but the walk ends at %d", rows[n - 1].vertex_id,
                          at);
    return "";
}

/* A single row (-1, start edge, cost) is the direct route along the edge
 * that holds both points, or a walk that enters its edge at a real node
 * whose id happens to be -1. */
std::string resultViolation(const EngineRequest &q, const Network &net, const std::vector<path_element> &rows)
{
    const bool maybeDirect = q.edgeMode && q.start == q.end && rows.size() == 1 && rows[0].vertex_id == -1 &&
        rows[0].edge_id == q.start && net.find(q.start) != nullptr;
    if (!maybeDirect)
        return walkViolation(q, net, rows);
    const std::string direct = directRouteViolation(q, *net.find(q.start), rows[0]);
    if (direct.empty())
        return "";
    const std::string walk = walkViolation(q, net, rows);
    return walk.empty() ? "" : direct + "; read as a walk, " + walk;
}
}  // namespace

std::string contractViolation(const EngineRequest &request, const EngineCall &call)
{
    if (call.returned != 0 && call.returned != -1)
        return formatText("returned %d", call.returned);
    const Network net(request.edges);
    if (call.returned == -1)
        return failureViolation(request, net, call);

    if (!call.messageUntouched)
        return "succeeded, yet wrote the message out-parameter";
    if (call.interruptReported)
        return "the check signalled an interrupt, yet the call succeeded";
    if (call.pathUntouched)
        return "succeeded without writing the result out-parameters";
    if (call.rows.empty())
        return formatText("succeeded with %d rows", call.count);
    return resultViolation(request, net, call.rows);
}

std::string describeCall(const EngineCall &call)
{
    std::string text = formatText("returned %d, message \"%s\", %d rows\n", call.returned,
                                  call.messageUntouched ? "" : call.message, call.count);
    for (const path_element &row : call.rows)
        text += formatText("  (%d, %d, %.17g)\n", row.vertex_id, row.edge_id, row.cost);
    return text;
}
