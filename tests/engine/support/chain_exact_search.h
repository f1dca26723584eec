// The exact optimum when rules look back up to five edges: Dijkstra over
// (traversal, the edge ids of the five traversals before it).  That pair
// holds everything the price of the next step can depend on, so with no
// negative rule cost the search is exact however the chains overlap or
// nest.  It knows nothing of automata; it is the oracle for the engine's
// exact via-chain search.  A point inside the start edge counts as that
// edge wherever a chain names it; the end piece is priced like its edge.
#ifndef VELMORA_TEST_CHAIN_EXACT_SEARCH_H
#define VELMORA_TEST_CHAIN_EXACT_SEARCH_H

#include "exact_search.h"

// The optimum over all routes of the model's request, priced by the model
// (build it with StartPiece::CountsAsItsEdge for the exact search's
// pricing).  Exact when no rule cost is negative.
ExactAnswer exactChainOptimum(const RouteModel &model);

#endif
