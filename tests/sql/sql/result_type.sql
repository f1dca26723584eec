--
-- Rows take the layout of the function's declared result type, whatever
-- else is called path_result on the search path.
--
CREATE SCHEMA shadow;
CREATE TYPE shadow.path_result AS (cost int4, edge_id float8);
SET search_path = shadow, public;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true);
SELECT r.vertex_id, pg_typeof(r) FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true) AS r LIMIT 1;
RESET search_path;

-- The same C function declared with other result types: three columns of
-- int4, int4, float8 work under any names; anything else is refused.
CREATE FUNCTION shadow.routed(text, int4, int4, bool, bool, text DEFAULT NULL)
RETURNS TABLE (node int4, link int4, weight float8)
AS '$libdir/libvelmora_trsp', 'turn_restrict_shortest_path_vertex' LANGUAGE C;
SELECT * FROM shadow.routed('SELECT * FROM net', 1, 6, true, true);
CREATE FUNCTION shadow.two_columns(text, int4, int4, bool, bool, text DEFAULT NULL)
RETURNS SETOF shadow.path_result
AS '$libdir/libvelmora_trsp', 'turn_restrict_shortest_path_vertex' LANGUAGE C;
CREATE FUNCTION shadow.integer_cost(text, int4, int4, bool, bool, text DEFAULT NULL)
RETURNS TABLE (vertex_id int4, edge_id int4, cost int4)
AS '$libdir/libvelmora_trsp', 'turn_restrict_shortest_path_vertex' LANGUAGE C;
CREATE FUNCTION shadow.any_record(text, int4, int4, bool, bool, text DEFAULT NULL)
RETURNS SETOF record
AS '$libdir/libvelmora_trsp', 'turn_restrict_shortest_path_vertex' LANGUAGE C;
SELECT outcome($$SELECT NULL::int4 AS vertex_id, NULL::int4 AS edge_id, NULL::float8 AS cost FROM shadow.two_columns('SELECT * FROM net', 1, 6, true, true)$$);
SELECT outcome($$SELECT * FROM shadow.integer_cost('SELECT * FROM net', 1, 6, true, true)$$);
SELECT * FROM shadow.any_record('SELECT * FROM net', 1, 6, true, true) AS (v int4, e int4, c float8);
SELECT outcome($$SELECT * FROM shadow.any_record('SELECT * FROM net', 1, 6, true, true) AS (vertex_id int4, edge_id int4, cost text)$$);
DROP SCHEMA shadow CASCADE;
