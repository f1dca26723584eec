// What can be reached within a budget, computed from the problem statement
// as the reference for the engine's reach: an exact least-cost search over
// (traversal, the edges of the five traversals before it), from each start
// on its own.
//
// A traversal is an edge travelled in one direction, or the part of a start
// point's edge from the point to one of its ends.  Its first step costs its
// own cost; every later step its own cost plus the rules on it whose via
// chain (nearest first) matches the edges travelled before it, a start
// part counting as its edge.  A cost of 1e15 or more is never reached.  No
// edge follows itself (no u-turn, no loop again), and a loop is travelled
// forwards only.
#ifndef VELMORA_TEST_REACH_REFERENCE_H
#define VELMORA_TEST_REACH_REFERENCE_H

#include <cstdint>
#include <vector>

#include "trsp_boundary.h"

struct ReachCase
{
    std::vector<edge> edges;
    std::vector<restriction> restrictions;
    bool points = false;  // starts are (edge, position), else vertices
    std::vector<trsp_reach_start> starts;
    double budget = 0.0;
};

struct ReachAnswer
{
    std::vector<trsp_reach_row> rows;
    std::vector<trsp_reach_vertex> vertices;
};

// Every start on its own, or (serviceAreas) each traversal and vertex given
// to the start that reaches it cheapest, the earlier start on equal costs.
// Rows and vertices in the engine's documented order up to ties, which
// sortReach settles.
ReachAnswer referenceReach(const ReachCase &c, bool serviceAreas);

// Sorts rows by (start, edge, direction) and vertices by (start, vertex), so
// that two answers compare as sets.
void sortReach(ReachAnswer &answer);

#endif
