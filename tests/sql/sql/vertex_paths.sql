--
-- Vertex to vertex on the shared network "net" (see setup).
--
-- 1 -> 6: 1-e1-2-e2-3-e5-6 costs 2+2+1 = 5; the next best, 1-e3-4-e6-5-e7-6,
-- costs 1+2+4 = 7.  Each row is the vertex where its edge is entered.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);
-- 6 -> 1 against the arrows: e5 is one-way, so 6-e7-5-e6-4-e3-1 = 4+2+1 = 7
-- beats 6-e7-5-e4-2-e1-1 = 9.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 6, 1, true, true);

-- The directed flag has no effect: the same rows as above.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, false, true);
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 6, 1, false, true);

-- Without reverse costs every edge is one-way, also when the query returns
-- a reverse_cost column: 1 -> 6 runs with the arrows as before, while no
-- edge leaves 6 (it is only a target), so 6 -> 1 has no path.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, false);
SELECT vertex_outcome('SELECT * FROM net', 6, 1, NULL, false);
SELECT vertex_outcome('SELECT id, source, target, cost FROM net', 6, 1, NULL, false);

-- Restrictions add to_cost to the step onto target_id straight after the
-- via_path edges.  Entering e5 from e2 at 1e15 is practically forbidden:
-- 1-e3-4-e6-5-e7-6 (7) wins.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
    $$SELECT 5 AS target_id, '2'::text AS via_path, 1e15::float8 AS to_cost$$);
-- A penalty of 1 leaves the first route cheapest (6 < 7); the penalty sits
-- on the row of the step onto e5: 1 + 1.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
    $$SELECT 5 AS target_id, '2'::text AS via_path, 1::float8 AS to_cost$$);
-- A penalty of 3 makes it 8 > 7.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
    $$SELECT 5 AS target_id, '2'::text AS via_path, 3::float8 AS to_cost$$);

-- Longer via chains.  e7 is closed towards 6 from both edges at 5, so every
-- route ends with e2, e5.  The chain rule prices e5 after e2 after e1 at
-- 100; it does not apply when e2 was entered from e4.
CREATE TABLE chain_rules AS
    SELECT * FROM (VALUES (7, '6', 1e15::float8), (7, '4', 1e15::float8)) AS r(target_id, via_path, to_cost);
-- Rule 5 after "2,4": the route through e1, e2 does not match and costs 5.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
    $$SELECT * FROM chain_rules UNION ALL SELECT 5, '2,4', 100$$);
-- Rule 5 after "2,1": the route through e1, e2 matches and costs 5 + 100.
-- 1-e3-4-e6-5-e4-2-e2-3-e5-6 would cost 9, but the search keeps one best
-- way onto e2 (from e1, at 4) and so never sees it: the documented limit of
-- chains longer than one via edge.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
    $$SELECT * FROM chain_rules UNION ALL SELECT 5, '2,1', 100$$);

-- Negative vertex ids: the engine sees them shifted, the rows carry them as
-- stored.  The same network with every vertex id lowered by 6.
SELECT * FROM turn_restrict_shortest_path_vertex(
    'SELECT id, source - 6 AS source, target - 6 AS target, cost, reverse_cost FROM net',
    -5, 0, true, true);

-- Vertex ids that span exactly 2147483647 still work.
SELECT * FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM (VALUES (1, -1, 0, 1::float8, 1::float8), (2, 0, 2147483646, 1, 1)) AS e(id, source, target, cost, reverse_cost)',
    -1, 2147483646, true, true);
