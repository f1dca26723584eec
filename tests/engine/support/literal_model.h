// A deliberately plain, slow reference implementation of the search engine,
// written for clarity rather than speed: ordered maps, per-edge connection
// vectors, a std::priority_queue and one step per line of the algorithm.
// The tests run it next to the real engine and require identical results,
// tie-breaking and floating-point rounding included.
//
// Differences from the real engine that are on purpose:
//  - it counts queue pops and gives up (kGaveUp) past kMaxQueuePops, so a
//    search that negative restriction costs keep alive forever still ends;
//  - it never reports allocation failure (a failed malloc aborts the test).
#ifndef LITERAL_MODEL_H
#define LITERAL_MODEL_H

#include "trsp_boundary.h"

namespace literal
{

// Status returned instead of 0 or -1 when the model stopped a search that
// did not end within kMaxQueuePops pops; *err_msg is then kGaveUpMessage.
constexpr int32_t kGaveUp = -2;
constexpr long kMaxQueuePops = 100000;
extern const char *const kGaveUpMessage;

// Same parameters and out-parameter conventions as the engine's entry
// points: 0 with a malloc'd result (release with free), or -1 with a
// constant message and the result out-parameters untouched.
int32_t trsp_node_wrapper(const edge *edges, uint32_t edge_count, const restriction *restricts,
                          int32_t restrict_count, int32_t start_vertex, int32_t end_vertex, bool directed,
                          bool has_reverse_cost, path_element **path, int32_t *path_count,
                          const char **err_msg);

int32_t trsp_edge_wrapper(const edge *edges, uint32_t edge_count, const restriction *restricts,
                          int32_t restrict_count, int32_t start_edge, double start_pos, int32_t end_edge,
                          double end_pos, bool directed, bool has_reverse_cost, path_element **path,
                          int32_t *path_count, const char **err_msg);

}  // namespace literal

#endif  // LITERAL_MODEL_H
