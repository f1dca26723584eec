/*
 * route_check.h
 *
 * An independent check of a vertex-to-vertex answer in the engine's row
 * form: do the rows form a route from start to end over open directions,
 * and does each row cost what its edge and the rules that match the rows
 * before it say?  Rules of any via length are applied here, so this also
 * checks answers that the edge-expanded peer cannot reproduce.
 */
#ifndef VELMORA_ROUTE_CHECK_H
#define VELMORA_ROUTE_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trsp_boundary.h"

struct RouteCheck
{
    std::string problem;       /* first break in the route; empty when it is whole */
    double total = 0.0;        /* sum of the rows' costs */
    double priced_total = 0.0; /* the same route priced from the network */
    size_t mispriced_rows = 0; /* rows whose cost differs from that pricing */
    std::string first_mispriced;
};

RouteCheck check_vertex_route(const std::vector<edge> &edges, const std::vector<restriction> &restrictions,
                              int32_t start_vertex, int32_t end_vertex, const path_element *rows,
                              size_t row_count);

#endif /* VELMORA_ROUTE_CHECK_H */
