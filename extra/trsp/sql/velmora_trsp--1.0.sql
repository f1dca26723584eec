-- velmora_trsp 1.0: least-cost paths that honour turn restrictions.
\echo Use "CREATE EXTENSION velmora_trsp" to load this file. \quit

-- One step of a path: the edge entered at vertex_id and what the step costs.
CREATE TYPE path_result AS (
    vertex_id int4,
    edge_id   int4,
    cost      float8
);

-- Neither function is STRICT: they report a NULL argument themselves, and
-- a NULL restriction query or position has a meaning of its own.  They run
-- the caller's queries with the caller's rights.
CREATE FUNCTION turn_restrict_shortest_path_vertex(
    edges_sql        text,
    source_vertex    int4,
    target_vertex    int4,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL)
RETURNS SETOF path_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_vertex'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_shortest_path_edge(
    edges_sql        text,
    source_edge      int4,
    source_pos       float8,
    target_edge      int4,
    target_pos       float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL)
RETURNS SETOF path_result
AS 'MODULE_PATHNAME', 'turn_restrict_shortest_path_edge'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

COMMENT ON TYPE path_result IS
'One step of a turn-restricted path: the vertex at which edge_id is entered and the cost of the step (the edge''s traversal cost plus the restriction costs it triggers). A path that ends at a vertex closes with (end vertex, -1, 0).';

COMMENT ON FUNCTION turn_restrict_shortest_path_vertex(text, int4, int4, bool, bool, text) IS
'Least-cost path from source_vertex to target_vertex. edges_sql returns id, source, target, cost (and reverse_cost when has_reverse_cost); a direction is open when its cost is >= 0. restrictions_sql (optional) returns target_id, via_path (edge ids, nearest first) and to_cost, the extra cost of entering target_id directly after via_path. directed has no effect.';

COMMENT ON FUNCTION turn_restrict_shortest_path_edge(text, int4, float8, int4, float8, bool, bool, text) IS
'Least-cost path from a point on source_edge to a point on target_edge; each position is a fraction from 0 (the edge''s source) to 1 (its target), and NULL or one outside 0..1 means 0.5. A start inside an edge gives a first row with vertex_id -1; an end inside an edge gives a last row naming target_edge. Queries and flags as for turn_restrict_shortest_path_vertex.';
