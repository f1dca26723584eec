--
-- The extension and the fixtures that the other test files share.
--
CREATE EXTENSION velmora_trsp;

-- A small network with one one-way edge (5: 3 -> 6):
--
--   1 --e1(2)-- 2 --e2(2)-- 3
--   |           |           |
--  e3(1)      e4(3)       e5(1, one-way down)
--   |           |           |
--   4 --e6(2)-- 5 --e7(4)-- 6
--
CREATE TABLE net (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO net VALUES
    (1, 1, 2, 2, 2),
    (2, 2, 3, 2, 2),
    (3, 1, 4, 1, 1),
    (4, 2, 5, 3, 3),
    (5, 3, 6, 1, -1),
    (6, 4, 5, 2, 2),
    (7, 5, 6, 4, 4);

-- Runs a query that returns path rows and gives them on one line as
-- (vertex_id,edge_id,cost) ..., or the error as "SQLSTATE: message".
CREATE FUNCTION outcome(query text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    result text;
BEGIN
    EXECUTE format('SELECT coalesce(string_agg(format(''(%%s,%%s,%%s)'', vertex_id, edge_id, cost), '' ''), ''no rows'') FROM (%s) AS q', query)
        INTO result;
    RETURN result;
EXCEPTION WHEN OTHERS THEN
    RETURN SQLSTATE || ': ' || SQLERRM;
END $$;

-- outcome() of a vertex request on a given edge query.
CREATE FUNCTION vertex_outcome(edges_sql text, source int4, target int4,
                               restrictions_sql text DEFAULT NULL,
                               has_reverse_cost bool DEFAULT true) RETURNS text
LANGUAGE sql AS $$
    SELECT outcome(format('SELECT * FROM turn_restrict_shortest_path_vertex(%L, %s, %s, true, %L, %L)',
                          edges_sql, source, target, has_reverse_cost, restrictions_sql))
$$;

-- The memory tests' backend_rss_kb(), from the file the load tests share.
\getenv abs_srcdir PG_ABS_SRCDIR
\set backend_rss_sql :abs_srcdir '/backend_rss.sql'
\i :backend_rss_sql
