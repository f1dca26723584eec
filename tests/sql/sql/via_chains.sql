--
-- The setting velmora_trsp.exact_via_chains: exact routes through
-- restrictions with two or more via edges.
--
-- Set before the module is loaded (the first statement of this session),
-- it is taken up when the first call loads it.
SET velmora_trsp.exact_via_chains = on;

-- A divided road: the north carriageway runs east (e1: 1 -> 2, e2: 2 -> 3),
-- the south one west (e5: 6 -> 4, e4: 4 -> 5); connector e3 crosses the
-- median at the opening (2 - 4); cross street e6 meets the opening from the
-- north (7 - 2); e7 links vertex 1 with the cross street (1 - 7).  The
-- no_u_turn from the north carriageway through the connector onto the
-- south one is the chain "e4 after e3 after e1".
--
--   1 --e1--> 2 --e2--> 3        7
--    \        | \_______________/ e6
--     e7 (to 7)|e3
--             4 <--e5-- 6
--             |
--            e4 (west, to 5)
CREATE TABLE divided_road (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO divided_road VALUES
    (1, 1, 2, 1, -1), (2, 2, 3, 1, -1), (3, 2, 4, 1, 1), (4, 4, 5, 1, -1),
    (5, 6, 4, 1, -1), (6, 7, 2, 1, 1), (7, 1, 7, 2, 2);
CREATE TABLE no_u_turn AS SELECT 4 AS target_id, '3,1'::text AS via_path, 1e15::float8 AS to_cost;

-- From 1 the cheapest way onto the connector comes along the north
-- carriageway, and the turn from there is forbidden.  With the setting the
-- legal route over e7 and the cross street is found: 2 + 1 + 1 + 1.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM divided_road', 1, 5, true, true,
    'SELECT * FROM no_u_turn');
SHOW velmora_trsp.exact_via_chains;

-- Off, the search keeps one best way onto the connector and finds nothing.
SET velmora_trsp.exact_via_chains = off;
SELECT vertex_outcome('SELECT * FROM divided_road', 1, 5, 'SELECT * FROM no_u_turn');

-- SET LOCAL holds until the end of the transaction.
BEGIN;
SET LOCAL velmora_trsp.exact_via_chains = on;
SELECT vertex_outcome('SELECT * FROM divided_road', 1, 5, 'SELECT * FROM no_u_turn');
COMMIT;
SHOW velmora_trsp.exact_via_chains;
SELECT vertex_outcome('SELECT * FROM divided_road', 1, 5, 'SELECT * FROM no_u_turn');

-- The setting is a boolean in the module's reserved prefix.
SET velmora_trsp.exact_via_chains = maybe;
SET velmora_trsp.exact_via_chain = on;

-- The cases that matter, each with the setting off and on.
CREATE FUNCTION chain_outcome(exact bool, query text) RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('velmora_trsp.exact_via_chains', exact::text, true);
    RETURN outcome(query);
END $$;

-- A line 0 -e1-> 1 -e2-> 2 -e3-> 3 -e4-> 4 -e5-> 5 -e6-> 6 (each 1) and a
-- detour e7 from 0 to 6 (50).
CREATE TABLE chain_line AS
    SELECT k AS id, k - 1 AS source, k AS target, 1::float8 AS cost, -1::float8 AS reverse_cost
    FROM generate_series(1, 6) AS k
    UNION ALL SELECT 7, 0, 6, 50, -1;

CREATE TABLE chain_case (name text, call text);
INSERT INTO chain_case VALUES
    -- The no_u_turn, also between points inside e7 and e4.
    ('divided road, vertex 1 to 5',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM divided_road', 1, 5, true, true,
       'SELECT * FROM no_u_turn')$$),
    ('divided road, inside e7 to inside e4',
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM divided_road', 7, 0.5, 4, 0.5, true, true,
       'SELECT * FROM no_u_turn')$$),
    -- On the shared network: entering e5 after e2 after e1 costs 100, and
    -- e7 is closed from both edges at 5.  The route that reaches e2 from
    -- e4 (1 + 2 + 3 + 2 + 1 = 9) is only found with the setting.
    ('net, e5 after e2 after e1 costs 100',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
       $r$SELECT * FROM chain_rules UNION ALL SELECT 5, '2,1', 100$r$)$$),
    -- A five-edge chain on the line: the whole chain costs 100, so the
    -- detour (50) wins; from vertex 1 the chain does not match.
    ('line, five via edges, from 0',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM chain_line', 0, 6, true, false,
       $r$SELECT 6 AS target_id, '5,4,3,2,1' AS via_path, 100::float8 AS to_cost$r$)$$),
    ('line, five via edges, from 1',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM chain_line', 1, 6, true, false,
       $r$SELECT 6 AS target_id, '5,4,3,2,1' AS via_path, 100::float8 AS to_cost$r$)$$),
    -- Nested (e4 after e3, e2 and after e3, e2, e1) and overlapping (e5
    -- after e4, e3) chains all add to their steps: e4 costs 1 + 10 + 10 + 1,
    -- e5 costs 1 + 11.
    ('line, nested and overlapping chains',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM chain_line', 0, 6, true, false,
       $r$SELECT * FROM (VALUES (4, '3,2', 10::float8), (4, '3,2,1', 10), (4, '3', 1), (5, '4,3', 11))
          AS r(target_id, via_path, to_cost)$r$)$$),
    -- A start point inside e1 counts as e1, an end point inside e4 as e4:
    -- 0.5 + 1 + 1 + 0.5, plus 7 for the chain from e1 onto e4.
    ('line, chain from the start edge onto the end edge',
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM chain_line', 1, 0.5, 4, 0.5, true, false,
       $r$SELECT 4 AS target_id, '3,2,1' AS via_path, 7::float8 AS to_cost$r$)$$),
    -- Forbidden: no route at all.
    ('line, forbidden chain from the start edge',
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM chain_line', 1, 0.5, 4, 0.5, true, false,
       $r$SELECT 4 AS target_id, '3,2,1' AS via_path, 1e15::float8 AS to_cost$r$)$$),
    -- Rules of at most one via edge: the setting changes nothing.
    ('net, one via edge',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
       $r$SELECT 5 AS target_id, '2' AS via_path, 1::float8 AS to_cost$r$)$$);

SELECT name, exact, chain_outcome(exact, call)
FROM chain_case CROSS JOIN (VALUES (false), (true)) AS s(exact)
ORDER BY name, exact;

-- Per database (and likewise per role): a new session starts with it.
ALTER DATABASE velmora_regress SET velmora_trsp.exact_via_chains = on;
\c
SHOW velmora_trsp.exact_via_chains;
SELECT vertex_outcome('SELECT * FROM divided_road', 1, 5, 'SELECT * FROM no_u_turn');
ALTER DATABASE velmora_regress RESET velmora_trsp.exact_via_chains;
\c
-- The setting exists once a call has loaded the module.
SELECT vertex_outcome('SELECT * FROM divided_road', 1, 5, 'SELECT * FROM no_u_turn');
SHOW velmora_trsp.exact_via_chains;

-- A search that never ends (negative costs around a cycle, the end vertex
-- elsewhere) still ends at statement_timeout with the setting on.
SET velmora_trsp.exact_via_chains = on;
SET statement_timeout = '300ms';
SELECT vertex_outcome(
    'SELECT * FROM (VALUES (1, 1, 2, 1::float8, 1::float8), (2, 2, 3, 1, 1), (3, 3, 1, 1, 1), (4, 5, 6, 1, 1)) AS e(id, source, target, cost, reverse_cost)',
    1, 5,
    $$SELECT * FROM (VALUES (2, '1', -5::float8), (3, '2', -5), (1, '3', -5), (3, '2,1', -1)) AS r(target_id, via_path, to_cost)$$);
RESET statement_timeout;
SELECT vertex_outcome('SELECT * FROM divided_road', 1, 5, 'SELECT * FROM no_u_turn');

-- The batch functions and the cost matrix follow the setting too: off, the
-- divided road's pair from 1 to 5 has no route (no rows); on, the legal one.
SET velmora_trsp.exact_via_chains = off;
SELECT path_seq, vertex_id, edge_id, cost, agg_cost FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM divided_road', ARRAY[1], ARRAY[5, 3], true, true, 'SELECT * FROM no_u_turn');
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM divided_road', ARRAY[1, 5, 3], true, true,
    'SELECT * FROM no_u_turn');
SET velmora_trsp.exact_via_chains = on;
SELECT path_seq, vertex_id, edge_id, cost, agg_cost FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM divided_road', ARRAY[1], ARRAY[5, 3], true, true, 'SELECT * FROM no_u_turn');
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM divided_road', ARRAY[1, 5, 3], true, true,
    'SELECT * FROM no_u_turn');
SELECT path_id, path_seq, vertex_id, edge_id, cost, agg_cost FROM turn_restrict_shortest_path_edge(
    'SELECT * FROM divided_road', ARRAY[7], ARRAY[0.5], ARRAY[4], ARRAY[0.5], true, true,
    'SELECT * FROM no_u_turn');
RESET velmora_trsp.exact_via_chains;
