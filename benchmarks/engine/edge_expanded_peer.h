/*
 * edge_expanded_peer.h
 *
 * The reference the engine is timed against: the same request answered
 * with Boost.Graph's dijkstra_shortest_paths on the edge-expanded graph.
 * One graph vertex per edge direction (edge index e travelled from its
 * source is 2e, from its target 2e + 1); one arc per allowed turn, weighed
 * with the next edge's traversal cost plus the costs of the rules on that
 * turn; a super-source with arcs to the traversals that leave the start
 * vertex (at their own traversal cost) and a sink reached at no cost from
 * every traversal that arrives at the end vertex.
 *
 * Only rules with no via edge or one via edge can be arc costs; rules with
 * a longer via chain are left out (and counted), so the peer's answer is
 * the engine's only on networks without them.  A turn whose rules add
 * kForbiddenTurnCost or more is not an arc at all, and a traversal never
 * turns back onto its own edge.  Kept Boost-free so that the harness does
 * not compile the graph library.
 *
 * The matrix form builds the whole graph once, with a source terminal and
 * a target terminal per vertex instead of the super-source and the sink,
 * and answers one source for many targets with one search that stops once
 * every target terminal has been settled.
 */
#ifndef VELMORA_EDGE_EXPANDED_PEER_H
#define VELMORA_EDGE_EXPANDED_PEER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "trsp_boundary.h"

class EdgeExpandedPeer
{
public:
    /* Builds the graph; the arrays are only read during the call. */
    EdgeExpandedPeer(const edge *edges, size_t edge_count, const restriction *restrictions,
                     size_t restriction_count, int32_t start_vertex, int32_t end_vertex);
    /* The matrix form: every vertex can be a source and a target. */
    EdgeExpandedPeer(const edge *edges, size_t edge_count, const restriction *restrictions,
                     size_t restriction_count);
    ~EdgeExpandedPeer();
    EdgeExpandedPeer(const EdgeExpandedPeer &) = delete;
    EdgeExpandedPeer &operator=(const EdgeExpandedPeer &) = delete;

    /* Least total cost from start to end vertex; +infinity when there is no route. */
    double search();

    /*
     * After a successful search: the route in the engine's row form, one
     * element per traversed edge (entry vertex, edge id, step cost) and the
     * closing element (end vertex, -1, 0).  Empty when there is no route.
     */
    std::vector<path_element> route() const;

    /* Matrix form: the least total cost from source to each target
     * (+infinity when there is no route), from one search. */
    std::vector<double> costs_from(int32_t source, const std::vector<int32_t> &targets);

    /* Rules with two or more via edges, which this graph cannot express. */
    size_t unmodelled_rules() const;
    size_t arc_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#endif /* VELMORA_EDGE_EXPANDED_PEER_H */
