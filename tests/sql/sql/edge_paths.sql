--
-- Point to point: an edge id and a position from 0 (the edge's source) to
-- 1 (its target), on the shared network "net" (see setup).
--
-- Inside e1 (cost 2) to inside e5 (cost 1, one-way): half of e1 to 2 (1),
-- e2 (2), half of e5 (0.5).  The first row names the start edge with vertex
-- -1; the last row names the end edge, entered at vertex 3.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true);
-- Positions 0 and 1 are the edges' end vertices: vertex 1 to vertex 6.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0, 5, 1, true, true);
-- Position 1 of e1 is vertex 2, position 0 of e5 is vertex 3.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 1, 5, 0, true, true);
-- The path may leave the start edge backwards: from the middle of e3
-- (1 -> 4) back to 1 (0.5), then e1, e2, e5 to vertex 6 (5.5) beats going
-- on to 4, e6, e7 (6.5).
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 3, 0.5, 5, 1, true, true);
-- From inside the one-way e5 the path can only leave towards 6: then e7
-- back to 5 (4), e6 back to 4 (2) and half of e3 backwards (0.5).
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 5, 0.5, 3, 0.5, true, true);

-- Start and end on one edge.  Along e7 (cost 4) from 0.25 to 0.75: one
-- row of 4 * 0.5; backwards from 0.75 to 0.25 at the reverse cost, 4 * 0.5;
-- at one position, 0.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 7, 0.25, 7, 0.75, true, true);
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 7, 0.75, 7, 0.25, true, true);
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 7, 0.5, 7, 0.5, true, true);
-- Positions 0 and 1 of e1: one row for the whole edge, not two.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0, 1, 1, true, true);
-- Backwards along the one-way e5 is closed: the way round the block,
-- 0.25 + e7 back (4) + e4 back (3) + e2 (2) + 0.25 = 9.5.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 5, 0.75, 5, 0.25, true, true);
-- A lone one-way edge: when nothing else reaches the end, the direct route
-- along the edge is the answer at any cost (5000 * 0.5); backwards along
-- it there is none.
SELECT source_pos, target_pos,
       outcome(format($$SELECT * FROM turn_restrict_shortest_path_edge(%L, 1, %s, 1, %s, true, true)$$,
                      'SELECT 1 AS id, 1 AS source, 2 AS target, 5000::float8 AS cost, -1::float8 AS reverse_cost',
                      source_pos, target_pos))
FROM (VALUES (0.25, 0.75), (0.75, 0.25)) AS lone(source_pos, target_pos);

-- Positions that are NULL, below 0 or above 1 mean 0.5: every line gives
-- the rows of the first query of this file.
SELECT source_pos, target_pos,
       outcome(format($$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, %s, 5, %s, true, true)$$,
                      source_pos, target_pos))
FROM (VALUES ('0.5', '0.5'), ('NULL', 'NULL'), ('-0.1', '1.5'), ('1.5', '-0.1'), ('NULL', '2'))
     AS positions(source_pos, target_pos);
-- A NaN position stays NaN: the partial edges then cost NaN, which closes
-- them, so there is no path.
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 'NaN', 5, 0.5, true, true)$$);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 'NaN', true, true)$$);

-- Restrictions on the end edge also hold for a point inside it: with e5
-- after e2 forbidden, the middle of e5 cannot be reached.
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true,
    'SELECT 5 AS target_id, ''2''::text AS via_path, 1e15::float8 AS to_cost')$$);
-- Restrictions on leaving the start edge also hold for a point inside it:
-- e2 after e1 at 100 makes the way round through 1, 4, 5 (9) cheaper than
-- the middle of e1, e2 to vertex 3 (103); at 1 the direct way costs 4.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 2, 1, true, true,
    $$SELECT 2 AS target_id, '1'::text AS via_path, 100::float8 AS to_cost$$);
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 2, 1, true, true,
    $$SELECT 2 AS target_id, '1'::text AS via_path, 1::float8 AS to_cost$$);

-- Negative vertex ids are mapped back; the -1 of a start inside an edge
-- stays -1.  The network with every vertex id lowered by 6.
SELECT * FROM turn_restrict_shortest_path_edge(
    'SELECT id, source - 6 AS source, target - 6 AS target, cost, reverse_cost FROM net',
    1, 0.5, 5, 1, true, true);
