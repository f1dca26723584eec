/*
 * trsp_boundary.h
 *
 * The one declaration shared by the server-facing C code and the C++
 * search engine: the plain records that cross between them, the context
 * of one request and the engine's entry points.  Must stay valid C (no C++
 * constructs outside the extern "C" guard) and must not include any
 * PostgreSQL header.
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
    TRSP_UNEXPECTED,            /* "Unexpected failure in the search engine" */
    TRSP_WRITE_FAILED,          /* "Could not write the prepared network" */
    TRSP_BAD_IMAGE,             /* "Prepared network is damaged or of another version" */
    TRSP_NEGATIVE_TURN_COST     /* "Landmarks need turn costs of 0 or more" */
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
 * Cancellation.  The engine cannot run the server's interrupt handling
 * itself (a server error would jump over C++ frames), so the caller may
 * give it a function that only reports whether an interrupt is pending.
 * The engine polls it every few thousand steps while it builds the graph
 * and searches, only ever on the calling thread; when it returns true the
 * engine unwinds, frees everything and ends with TRSP_INTERRUPTED.
 */
typedef bool (*trsp_interrupt_check)(void);

#define TRSP_INTERRUPTED_MESSAGE "Interrupted"
#define TRSP_MEMORY_LIMIT_MESSAGE "Memory limit reached"

/*
 * Releasing the input early: the single-route entry points and
 * trsp_network_build copy the edge records into a graph of their own
 * before they search (or build the rest), then call this once so that the
 * caller can free the records and the request does not hold both.  It
 * must neither raise an error nor call the engine.  The batch and reach
 * entry points never call it.
 */
typedef void (*trsp_input_release)(void *context);

/*
 * What one request runs under, handed to each entry point and read only
 * while that call runs: nothing of it carries over to the next request.
 * A zeroed record (or a NULL pointer) means no hooks and no limit.
 */
/*
 * Turning back onto the edge just travelled, in the other direction:
 * never (the rule of the two route functions), only where the arriving
 * traversal has no other step (the end of a street, a one-way dead end),
 * or anywhere.
 */
typedef enum trsp_u_turns
{
    TRSP_U_TURNS_NEVER = 0,
    TRSP_U_TURNS_DEAD_ENDS,
    TRSP_U_TURNS_EVERYWHERE
} trsp_u_turns;

typedef struct trsp_call
{
    /* NULL: never interrupted. */
    trsp_interrupt_check interrupt_check;
    /*
     * The most engine memory (bytes) the request may hold at once: its
     * graph, search state, queue and result, on all its threads; 0 means
     * no limit.  A request that would pass it frees everything and ends
     * with TRSP_MEMORY_LIMIT.
     */
    uint64_t memory_limit;
    /*
     * Search over the progress along restrictions with two or more via
     * edges too, for a route of least total; false keeps one best way onto
     * each edge and direction.
     */
    bool     exact_via_chains;
    /*
     * Where a route may turn back, and what such a step costs on top of the
     * edge's own cost and any restriction costs (0 or more).
     */
    trsp_u_turns u_turns;
    double   u_turn_cost;
    /*
     * On a prepared network with landmarks, a route from one vertex to one
     * vertex searches towards the target with their lower bounds (A*):
     * the same total cost, and rows that may differ only between routes
     * of equal cost.  Ignored everywhere else.
     */
    bool     use_landmarks;
    /* NULL: the records stay the caller's until the call returns. */
    trsp_input_release input_release;
    void    *input_release_context;
    /*
     * Out: after TRSP_MEMORY_LIMIT the bytes the request would have held
     * with the refused allocation, otherwise the most it held at once.
     */
    uint64_t peak_memory;
} trsp_call;

/*
 * One route between two vertices, or between points on two edges (a
 * position from 0 at the source to 1 at the target).  On TRSP_OK *path
 * receives a malloc'd array (release it with free) and *path_count its
 * number of elements; otherwise both are untouched.  No exception ever
 * leaves them.
 *
 * Not re-entrant: one process runs one request at a time (the rule list
 * and the installed call are module-wide while it runs).
 */
trsp_status trsp_route_vertices(trsp_call *call,
                                const edge *edges, uint32_t edge_count,
                                const restriction *restricts, int32_t restrict_count,
                                int32_t start_vertex, int32_t end_vertex,
                                path_element **path, int32_t *path_count);

trsp_status trsp_route_edges(trsp_call *call,
                             const edge *edges, uint32_t edge_count,
                             const restriction *restricts, int32_t restrict_count,
                             int32_t start_edge, double start_pos,
                             int32_t end_edge, double end_pos,
                             path_element **path, int32_t *path_count);

/*
 * The older forms of the two above, run with no hooks and no limit: 0
 * when a path was produced, -1 otherwise with *err_msg the status's
 * constant text (and *path, *path_count untouched).  directed and
 * has_reverse_cost are accepted and unused: the edge records say which
 * directions are open.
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
 * TRSP_OK when every request was answered.  Otherwise *failed_request is
 * the first request (in request order) that failed for another reason
 * than TRSP_PATH_NOT_FOUND, or -1 when the failure is the whole call's
 * (memory, interrupt); *result is then untouched.  Independent searches
 * run on up to `threads` threads (never more than the cores), and the
 * answers do not depend on their number.  One request: the memory limit
 * covers every thread; only the calling thread polls the interrupt check.
 */
trsp_status trsp_route_batch(trsp_call *call,
                             const edge *edges, uint32_t edge_count,
                             const restriction *restricts, int32_t restrict_count,
                             bool dovertex, const trsp_request *requests,
                             int32_t request_count, bool keep_rows, int32_t threads,
                             trsp_batch_result *result, int32_t *failed_request);

void trsp_batch_free(trsp_batch_result *result);

/*
 * Reach: what can be reached from each start within a budget.  A start is
 * a vertex (position unused) or, with points, an edge and a position.
 */
typedef struct trsp_reach_start
{
    int32_t id;
    double  position;
} trsp_reach_start;

/*
 * One traversal of an edge that can be begun within the budget.  For a
 * traversal that leaves a start point, the part of its edge from the
 * point; start_vertex is then -1.  end_cost is the least cost of a route
 * that ends with the traversal (turn costs included); start_cost is
 * end_cost less the traversal's own cost; fraction is the share of the
 * traversal within the budget, 1 when end_cost is within it.
 */
typedef struct trsp_reach_row
{
    int32_t start;          /* index of the start, or of the serving start */
    int32_t edge_id;
    bool    forward;        /* from the edge's source towards its target */
    int32_t start_vertex;
    double  start_cost;
    double  end_cost;
    double  fraction;
} trsp_reach_row;

/* A vertex reached within the budget, at its least cost. */
typedef struct trsp_reach_vertex
{
    int32_t start;
    int32_t vertex_id;
    double  cost;
} trsp_reach_vertex;

/*
 * Rows in start order, each start's ordered by end_cost (then by the
 * input order of their edges, backward traversal first); vertices in
 * start order, by cost, then id.  Both arrays malloc'd; release them with
 * trsp_reach_free.
 */
typedef struct trsp_reach_result
{
    trsp_reach_row *rows;
    int64_t row_count;
    trsp_reach_vertex *vertices;
    int64_t vertex_count;
} trsp_reach_result;

/*
 * From every start, each on its own search (on up to `threads` threads);
 * or, with service_areas, one search from all starts at once, each
 * traversal and vertex given to the start that reaches it cheapest.  A
 * route is followed while its running cost is within max_cost (>= 0).
 * On a failure *failed_start is the start that failed (-1 for the whole
 * call's) and *result is untouched.
 */
trsp_status trsp_reach(trsp_call *call,
                       const edge *edges, uint32_t edge_count,
                       const restriction *restricts, int32_t restrict_count,
                       bool dovertex, const trsp_reach_start *starts, int32_t start_count,
                       double max_cost, bool service_areas, int32_t threads,
                       trsp_reach_result *result, int32_t *failed_start);

void trsp_reach_free(trsp_reach_result *result);

/*
 * Memory kept between requests.  Large blocks a request frees stay with
 * the engine, up to this many bytes in all, for the next request to reuse
 * without faulting fresh pages in; above it they are freed, the oldest
 * first.  0 (the default) keeps nothing; lowering the bound frees what is
 * above it at once.  Kept blocks count against no request's limit; a
 * reused block counts against the request that uses it.
 *
 * Module-wide, not part of trsp_call: the bound belongs to the cache that
 * outlives every request (the caller sets it when its setting changes,
 * and an idle process trims to it), not to any one request.
 */
void trsp_set_memory_cache(uint64_t bytes);
/* Bytes kept between requests now. */
uint64_t trsp_memory_cache_bytes(void);

/*
 * Prepared networks.  A network is built once into an image: one block of
 * bytes without a pointer in it, so that any process can search it where
 * it maps it (read only), and any number of processes and threads at once.
 * The image holds the graph, the rule table (built under the call's
 * exact_via_chains, which it keeps) and, optionally, landmarks.
 */
typedef struct trsp_network trsp_network;

/* Receives the image in pieces, in order; must not raise an error or call
 * the engine.  false: the write failed (the build ends TRSP_WRITE_FAILED). */
typedef bool (*trsp_image_writer)(void *context, const void *bytes, uint64_t length);

typedef struct trsp_network_summary
{
    uint64_t image_bytes;
    int64_t  edge_count;      /* stored edges (the first row of an id wins) */
    int64_t  vertex_count;
    int64_t  rule_count;      /* restriction records */
    int32_t  landmark_count;  /* 0: none */
    bool     exact_via_chains; /* the mode its rule table was built under */
    bool     has_long_rules;  /* a rule with two or more via edges: the mode matters */
} trsp_network_summary;

/* Requests for landmarks: as many as fit the network (none when some turn
 * cost is negative), or none. */
#define TRSP_LANDMARKS_AUTO (-1)
#define TRSP_LANDMARKS_NONE 0
/* The most landmarks a build takes. */
#define TRSP_LANDMARKS_MOST 64

/*
 * Builds the image of the records and writes it through `writer`.
 * landmarks: TRSP_LANDMARKS_AUTO, TRSP_LANDMARKS_NONE or a count (1 to
 * TRSP_LANDMARKS_MOST); a count on a network with a negative turn cost ends with
 * TRSP_NEGATIVE_TURN_COST.  The memory limit covers the build; the
 * interrupt check is polled.  *summary is filled on TRSP_OK.
 */
trsp_status trsp_network_build(trsp_call *call, const edge *edges, uint32_t edge_count,
                               const restriction *restricts, int32_t restrict_count,
                               int32_t landmarks, trsp_image_writer writer, void *writer_context,
                               trsp_network_summary *summary);

/*
 * Opens an image of `length` bytes at `image` (8-byte aligned; a mapping
 * is), which must stay readable and unchanged until trsp_network_close.
 * Checks its header and the sizes of its parts: TRSP_BAD_IMAGE when they
 * do not fit.  The opened network copies nothing of the image.
 */
trsp_status trsp_network_open(const void *image, uint64_t length, trsp_network **network);
void trsp_network_close(trsp_network *network);
void trsp_network_describe(const trsp_network *network, trsp_network_summary *summary);
/* Whether some stored edge of the network ends at the vertex, or has the id. */
bool trsp_network_has_vertex(const trsp_network *network, int32_t vertex_id);
bool trsp_network_has_edge(const trsp_network *network, int32_t edge_id);

/*
 * The requests above on a prepared network: the same rows as the reading
 * entry points give for the records it was built from (with
 * use_landmarks, see trsp_call).  The network's own via-chain mode holds,
 * whatever the call's exact_via_chains; input_release is not called; the
 * memory limit covers what the request holds besides the image.
 */
trsp_status trsp_network_route_vertices(trsp_call *call, const trsp_network *network,
                                        int32_t start_vertex, int32_t end_vertex,
                                        path_element **path, int32_t *path_count);
trsp_status trsp_network_route_edges(trsp_call *call, const trsp_network *network,
                                     int32_t start_edge, double start_pos,
                                     int32_t end_edge, double end_pos,
                                     path_element **path, int32_t *path_count);
trsp_status trsp_network_route_batch(trsp_call *call, const trsp_network *network,
                                     bool dovertex, const trsp_request *requests,
                                     int32_t request_count, bool keep_rows, int32_t threads,
                                     trsp_batch_result *result, int32_t *failed_request);
trsp_status trsp_network_reach(trsp_call *call, const trsp_network *network,
                               bool dovertex, const trsp_reach_start *starts, int32_t start_count,
                               double max_cost, bool service_areas, int32_t threads,
                               trsp_reach_result *result, int32_t *failed_start);

#ifdef __cplusplus
}
#endif

#endif /* TRSP_BOUNDARY_H */
