/*
 * trsp_boundary.h
 *
 * The one declaration shared by the server-facing C code and the C++
 * search engine: the plain records that cross between them and the two
 * engine entry points.  Must stay valid C (no C++ constructs outside the
 * extern "C" guard) and must not include any PostgreSQL header.
 */
#ifndef TRSP_BOUNDARY_H
#define TRSP_BOUNDARY_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Number of via slots in a restriction record. */
#define TRSP_MAX_VIA 5

/* One network edge; a direction is open when its cost is >= 0. */
typedef struct edge
{
    int32_t id;
    int32_t source;
    int32_t target;
    double  cost;
    double  reverse_cost;
} edge;

/*
 * One turn restriction: to_cost is added to the step that enters edge
 * target_id directly after the edges in via (nearest first).  The via list
 * ends at the first negative slot; unused slots hold -1.
 */
typedef struct restriction
{
    int32_t target_id;
    double  to_cost;
    int32_t via[TRSP_MAX_VIA];
} restriction;

/*
 * How a request ended.  Each failure has one fixed English text
 * (trsp_status_message), which callers show as it stands.
 */
typedef enum trsp_status
{
    TRSP_OK = 0,
    TRSP_SOURCE_NOT_FOUND,      /* "Source Not Found" */
    TRSP_DESTINATION_NOT_FOUND, /* "Destination Not Found" */
    TRSP_PATH_NOT_FOUND,        /* "Path Not Found" */
    TRSP_NEGATIVE_CYCLE,        /* "Path contains a negative cost cycle" */
    TRSP_INTERRUPTED,           /* TRSP_INTERRUPTED_MESSAGE */
    TRSP_MEMORY_LIMIT,          /* TRSP_MEMORY_LIMIT_MESSAGE */
    TRSP_OUT_OF_MEMORY,         /* "Out of memory" */
    TRSP_UNEXPECTED             /* "Unexpected failure in the search engine" */
} trsp_status;

/* The text of a status; "" for TRSP_OK.  Never NULL. */
const char *trsp_status_message(trsp_status status);

/* One step of a found path: the edge is entered at vertex_id. */
typedef struct path_element
{
    int32_t vertex_id;
    int32_t edge_id;
    double  cost;
} path_element;

/*
 * Both entry points return 0 when a path was produced and -1 otherwise.
 * On success *path receives a malloc'd array (release it with free) and
 * *path_count its number of elements; *err_msg is untouched.  On failure
 * *err_msg points to a constant text and *path and *path_count are
 * untouched.  No exception ever leaves them.
 *
 * Not re-entrant: they share module-wide state (the rule list and the
 * interrupt hook), so one process may run one request at a time.  The
 * interrupt check is only ever called on the thread that installed it.
 */
int32_t trsp_node_wrapper(const edge *edges, uint32_t edge_count,
                          const restriction *restricts, int32_t restrict_count,
                          int32_t start_vertex, int32_t end_vertex,
                          bool directed, bool has_reverse_cost,
                          path_element **path, int32_t *path_count,
                          const char **err_msg);

int32_t trsp_edge_wrapper(const edge *edges, uint32_t edge_count,
                          const restriction *restricts, int32_t restrict_count,
                          int32_t start_edge, double start_pos,
                          int32_t end_edge, double end_pos,
                          bool directed, bool has_reverse_cost,
                          path_element **path, int32_t *path_count,
                          const char **err_msg);

/*
 * Many requests over one network, read once and built once.  Vertex mode
 * (dovertex) takes start_id and end_id as vertices; edge mode takes them
 * as edges with positions.  The answer to each request is exactly what
 * the single entry point gives for it.
 */
typedef struct trsp_request
{
    int32_t start_id;
    int32_t end_id;
    double  start_pos;
    double  end_pos;
} trsp_request;

/*
 * The answers, in request order.  found[i] tells whether request i has a
 * path ("Path Not Found" gives none); its rows (only when rows were asked
 * for) are rows[row_end[i - 1] .. row_end[i]) with row_end[-1] taken as 0,
 * and agg_cost[i] is the sum of their costs, in row order.  Every array is
 * malloc'd; release them with trsp_batch_free.
 */
typedef struct trsp_batch_result
{
    path_element *rows;
    int64_t row_count;
    int64_t *row_end;
    double  *agg_cost;
    bool    *found;
} trsp_batch_result;

/*
 * Returns 0 when every request was answered.  Otherwise -1, with *err_msg
 * a constant text and *failed_request the first request (in request order)
 * that failed for another reason than "Path Not Found", or -1 when the
 * failure is the whole call's (memory, interrupt); *result is then
 * untouched.  Independent searches run on up to `threads` threads (never
 * more than the cores), and the answers do not depend on their number.
 */
int32_t trsp_batch_wrapper(const edge *edges, uint32_t edge_count,
                           const restriction *restricts, int32_t restrict_count,
                           bool dovertex, const trsp_request *requests,
                           int32_t request_count, bool keep_rows, int32_t threads,
                           trsp_batch_result *result, int32_t *failed_request,
                           const char **err_msg);

void trsp_batch_free(trsp_batch_result *result);

/*
 * Cancellation.  The engine cannot run the server's interrupt handling
 * itself (a server error would jump over C++ frames), so the caller may
 * install a function that only reports whether an interrupt is pending.
 * The engine polls it every few thousand steps while it builds the graph
 * and searches; when it returns true the engine unwinds, frees everything
 * and fails with TRSP_INTERRUPTED_MESSAGE.  NULL (the default) never
 * interrupts.
 */
typedef bool (*trsp_interrupt_check)(void);

void trsp_set_interrupt_check(trsp_interrupt_check check);

#define TRSP_INTERRUPTED_MESSAGE "Interrupted"

/*
 * Memory limit.  Each request may hold at most this many bytes of engine
 * memory at once (its graph, search state, queue and result); 0 (the
 * default) means no limit.  A request that would pass it frees everything
 * and fails with TRSP_MEMORY_LIMIT_MESSAGE.  Module-wide, like the
 * interrupt check.
 */
void trsp_set_memory_limit(uint64_t bytes);

#define TRSP_MEMORY_LIMIT_MESSAGE "Memory limit reached"

/*
 * Memory kept between requests.  Large blocks a request frees stay with
 * the engine, up to this many bytes in all, for the next request to reuse
 * without faulting fresh pages in; above it they are freed, the oldest
 * first.  0 (the default) keeps nothing; lowering the bound frees what is
 * above it at once.  Kept blocks count against no request's limit; a
 * reused block counts against the request that uses it.  Module-wide.
 */
void trsp_set_memory_cache(uint64_t bytes);
/* Bytes kept between requests now. */
uint64_t trsp_memory_cache_bytes(void);

/*
 * The last request's memory: after a failure with TRSP_MEMORY_LIMIT_MESSAGE
 * the bytes it would have held with the refused allocation, otherwise the
 * most it held at once.
 */
uint64_t trsp_last_request_memory(void);

/*
 * Releasing the input early.  The two single-request entry points copy the
 * edge records into a graph of their own before they search.  When a
 * release function is installed, they call it with its context once that
 * copy is made and the records are read no more, so that the caller can
 * free them and the search does not hold both.  It is called at most once
 * and then uninstalled; it must neither raise an error nor call the
 * engine.  The batch entry point never calls it.  NULL (the default)
 * leaves the records to the caller until the entry point returns.
 */
typedef void (*trsp_input_release)(void *context);

void trsp_set_input_release(trsp_input_release release, void *context);

/*
 * Exact routes through restrictions with two or more via edges: when on,
 * the requests that follow search over the progress along such chains too
 * and return a route of least total.  Off (the default) keeps one best way
 * onto each edge and direction.  Module-wide, like the interrupt check.
 */
void trsp_set_exact_via_chains(bool on);

#ifdef __cplusplus
}
#endif

#endif /* TRSP_BOUNDARY_H */
