-- velmora_trsp 1.0 -> 1.1: many paths from one read of the network, and the
-- cost matrix.  CREATE EXTENSION runs the 1.0 script and then this one.
\echo Use "ALTER EXTENSION velmora_trsp UPDATE TO '1.1'" to load this file. \quit

-- One row of a path of a vertex batch.
CREATE TYPE path_batch_result AS (
    path_id      int4,
    path_seq     int4,
    start_vertex int4,
    end_vertex   int4,
    vertex_id    int4,
    edge_id      int4,
    cost         float8,
    agg_cost     float8
);

-- One row of a path of a point batch.
CREATE TYPE edge_path_batch_result AS (
    path_id        int4,
    path_seq       int4,
    start_edge     int4,
    start_position float8,
    end_edge       int4,
    end_position   float8,
    vertex_id      int4,
    edge_id        int4,
    cost           float8,
    agg_cost       float8
);

-- One pair of a cost matrix that has a route.
CREATE TYPE cost_matrix_result AS (
    start_vertex int4,
    end_vertex   int4,
    agg_cost     float8
);

CREATE FUNCTION turn_restrict_shortest_path_vertex(
    edges_sql        text,
    source_vertices  int4[],
    target_vertices  int4[],
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL)
RETURNS SETOF path_batch_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_vertex_batch'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_vertex(
    edges_sql        text,
    combinations_sql text,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL)
RETURNS SETOF path_batch_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_vertex_combinations'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_edge(
    edges_sql        text,
    source_edges     int4[],
    source_positions float8[],
    target_edges     int4[],
    target_positions float8[],
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL)
RETURNS SETOF edge_path_batch_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_edge_batch'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_cost_matrix(
    edges_sql        text,
    vertices         int4[],
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL)
RETURNS SETOF cost_matrix_result
AS 'MODULE_PATHNAME', 'turn_restrict_cost_matrix'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

COMMENT ON TYPE path_batch_result IS
'One row of one path of a batch: path_id numbers the paths returned (in combination order), path_seq the rows of a path, agg_cost is the running total of cost. The rows of each path are those of turn_restrict_shortest_path_vertex for its pair.';

COMMENT ON TYPE edge_path_batch_result IS
'One row of one path of a batch of points on edges (positions as used: NULL or outside 0..1 shown as 0.5). The rows of each path are those of turn_restrict_shortest_path_edge for its pair.';

COMMENT ON TYPE cost_matrix_result IS
'The total cost of the least-cost path from start_vertex to end_vertex: the sum of the row costs that turn_restrict_shortest_path_vertex gives for the pair.';

COMMENT ON FUNCTION turn_restrict_shortest_path_vertex(text, int4[], int4[], bool, bool, text) IS
'Paths for every combination of a source and a target vertex (sources in array order, then targets; a repeated id counts once), from one read of the queries. Pairs without a path give no rows. Searches run on up to velmora_trsp.max_threads threads.';

COMMENT ON FUNCTION turn_restrict_shortest_path_vertex(text, text, bool, bool, text) IS
'Paths for the (source, target) pairs that combinations_sql returns, in its row order (a repeated pair counts once), from one read of the queries. Pairs without a path give no rows.';

COMMENT ON FUNCTION turn_restrict_shortest_path_edge(text, int4[], float8[], int4[], float8[], bool, bool, text) IS
'Paths for every combination of a start point and an end point; each point is an edge and a position on it (position arrays as long as the edge arrays, or NULL for 0.5 everywhere). Pairs without a path give no rows.';

COMMENT ON FUNCTION turn_restrict_cost_matrix(text, int4[], bool, bool, text) IS
'The total cost of every ordered pair of distinct vertices that has a route, as the input of travelling-salesman or vehicle-routing solvers.';
