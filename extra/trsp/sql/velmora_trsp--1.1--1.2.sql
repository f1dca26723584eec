-- velmora_trsp 1.1 -> 1.2: what can be reached within a budget.
\echo Use "ALTER EXTENSION velmora_trsp UPDATE TO '1.2'" to load this file. \quit

CREATE FUNCTION turn_restrict_driving_distance(
    edges_sql        text,
    start_vertices   int4[],
    max_cost         float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_vertex int4, edge_id int4, forward bool, from_vertex int4,
               start_cost float8, end_cost float8, fraction float8)
AS 'MODULE_PATHNAME', 'turn_restrict_driving_distance_vertex'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_driving_distance(
    edges_sql        text,
    start_edges      int4[],
    start_positions  float8[],
    max_cost         float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_edge int4, start_position float8, edge_id int4, forward bool, from_vertex int4,
               start_cost float8, end_cost float8, fraction float8)
AS 'MODULE_PATHNAME', 'turn_restrict_driving_distance_edge'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_reached_vertices(
    edges_sql        text,
    start_vertices   int4[],
    max_cost         float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_vertex int4, vertex_id int4, agg_cost float8)
AS 'MODULE_PATHNAME', 'turn_restrict_reached_vertices_vertex'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

CREATE FUNCTION turn_restrict_reached_vertices(
    edges_sql        text,
    start_edges      int4[],
    start_positions  float8[],
    max_cost         float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    service_areas    bool DEFAULT false)
RETURNS TABLE (start_edge int4, start_position float8, vertex_id int4, agg_cost float8)
AS 'MODULE_PATHNAME', 'turn_restrict_reached_vertices_edge'
LANGUAGE C CALLED ON NULL INPUT VOLATILE PARALLEL UNSAFE;

COMMENT ON FUNCTION turn_restrict_driving_distance(text, int4[], float8, bool, bool, text, bool) IS
'Every edge traversal that can be begun within max_cost from each start vertex (or, with service_areas, from the start that reaches it cheapest): the vertex it leaves, its cost at the start and at the end, and the share of it within the budget.';
COMMENT ON FUNCTION turn_restrict_driving_distance(text, int4[], float8[], float8, bool, bool, text, bool) IS
'As the vertex form, from points on edges (positions as used: NULL or outside 0..1 shown as 0.5); a traversal that leaves a point shows from_vertex -1.';
COMMENT ON FUNCTION turn_restrict_reached_vertices(text, int4[], float8, bool, bool, text, bool) IS
'Every vertex reached within max_cost, at its least cost, from each start vertex (or from the start that reaches it cheapest).';
COMMENT ON FUNCTION turn_restrict_reached_vertices(text, int4[], float8[], float8, bool, bool, text, bool) IS
'As the vertex form, from points on edges.';
