/*
 * Walks an answer row by row, following the vertex reached and pricing each step afresh from the
 * network and the turn rules. A break in the route ends the walk at once with a problem text, so
 * the totals then cover only the rows before it. A wrong price is merely counted, and the walk
 * goes on.
 */
#include "route_check.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace
{

/* Row costs are differences of cumulative costs, so they carry rounding. */
constexpr double kCostTolerance = 1e-6;

std::string describe(size_t row, const char *what)
{
    char text[96];
    snprintf(text, sizeof text, "row %zu: %s", row, what);
    return text;
}

}  // namespace

RouteCheck check_vertex_route(const std::vector<edge> &edges, const std::vector<restriction> &restrictions,
                              int32_t start_vertex, int32_t end_vertex, const path_element *rows,
                              size_t row_count)
{
    RouteCheck check;
    std::unordered_map<int32_t, const edge *> by_id;
    // The maps hold pointers into the caller's vectors, which stay unchanged for the length of the
    // call.
    for (const edge &e : edges)
        by_id.emplace(e.id, &e); /* the first record of an id counts */
    std::unordered_multimap<int32_t, const restriction *> rules_onto;
    for (const restriction &r : restrictions)
        rules_onto.emplace(r.target_id, &r);

    // Even a route from a vertex back to itself needs one edge row and the closing row.
    if (row_count < 2)
    {
        check.problem = "fewer than two rows";
        return check;
    }
    int32_t at = start_vertex;
    for (size_t i = 0; i + 1 < row_count; ++i)
    {
        const path_element &row = rows[i];
        auto found = by_id.find(row.edge_id);
        if (found == by_id.end())
        {
            check.problem = describe(i, "edge id not in the network");
            return check;
        }
        const edge &e = *found->second;
        if (row.vertex_id != at || (e.source != at && e.target != at))
        {
            check.problem = describe(i, "does not continue from the vertex reached");
            return check;
        }
        bool forwards = e.source == at;
        double step = forwards ? e.cost : e.reverse_cost;
        // Written as a negation so that a NaN cost counts as closed along with the negative ones.
        if (!(step >= 0.0))
        {
            check.problem = describe(i, "travels a closed direction");
            return check;
        }
        at = forwards ? e.target : e.source;

        double extra = 0.0; /* the first edge of a route pays no rule */
        auto range = rules_onto.equal_range(e.id);
        for (auto it = range.first; i > 0 && it != range.second; ++it)
        {
            const restriction &rule = *it->second;
            // The via list ends at the first negative id or at the array's full length.
            size_t vias = 0;
            while (vias < TRSP_MAX_VIA && rule.via[vias] >= 0)
                ++vias;
            // Without this bound the unsigned index i - 1 - j would wrap below zero. A rule with
            // no via edges matches at every row after the first.
            bool matches = vias <= i;
            // via[0] is the edge just before the target and later entries lie further back. Target
            // 4 with via {3, 1} matches at row 2 of a route over edges 1, 3, 4.
            for (size_t j = 0; matches && j < vias; ++j)
                matches = rows[i - 1 - j].edge_id == rule.via[j];
            if (matches)
                extra += rule.to_cost;
        }
        check.total += row.cost;
        check.priced_total += step + extra;
        if (std::fabs(row.cost - (step + extra)) > kCostTolerance)
        {
            // The old count is compared, so the text describes the first mispriced row only.
            if (check.mispriced_rows++ == 0)
            {
                char text[160];
                snprintf(text, sizeof text, "row %zu (edge %d): cost %.17g, priced %.17g", i, e.id, row.cost,
                         step + extra);
                check.first_mispriced = text;
            }
        }
    }
    // The loop stops short of this row. It must repeat the end vertex, carry edge id -1 and cost
    // nothing, so leaving it out of the totals loses nothing.
    const path_element &last = rows[row_count - 1];
    if (last.vertex_id != end_vertex || at != end_vertex || last.edge_id != -1 || last.cost != 0.0)
        check.problem = describe(row_count - 1, "is not the closing row at the end vertex");
    return check;
}
