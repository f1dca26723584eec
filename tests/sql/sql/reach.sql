--
-- What can be reached within a budget: turn_restrict_driving_distance (the
-- traversals that can be begun within max_cost) and
-- turn_restrict_reached_vertices (the vertices reached within it).
--
--   1 --e1-- 2 --e2--> 3        every edge costs 1 each way,
--   |        |         |        e2 is one-way (2 -> 3),
--   e3       e4        e5       the turn from e1 into e4 is forbidden
--   |        |         |
--   4 --e6-- 5 --e7--- 6
CREATE TABLE small_town (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO small_town VALUES
    (1, 1, 2, 1, 1), (2, 2, 3, 1, -1), (3, 1, 4, 1, 1), (4, 2, 5, 1, 1),
    (5, 3, 6, 1, 1), (6, 4, 5, 1, 1), (7, 5, 6, 1, 1);
CREATE TABLE no_e1_into_e4 AS SELECT 4 AS target_id, '1'::text AS via_path, 1e15::float8 AS to_cost;
CREATE VIEW town_edges AS SELECT * FROM small_town;

-- From vertex 1 within 2.5: e4 is only reached backwards (from 5), since
-- the turn that would begin it forwards is forbidden; the traversals begun
-- at cost 2 are half within the budget.
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1], 2.5, true, true,
    'SELECT * FROM no_e1_into_e4');
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', ARRAY[1], 2.5, true, true,
    'SELECT * FROM no_e1_into_e4');

-- A budget of 0 reaches only the start; +Infinity everything reachable.
SELECT count(*) FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1], 0, true, true);
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', ARRAY[1], 0, true, true);
SELECT count(*), max(end_cost) FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1],
    'Infinity', true, true);

-- Two starts: each answered on its own, tagged with its start (equal
-- starts count once) ...
SELECT start_vertex, vertex_id, agg_cost FROM turn_restrict_reached_vertices('SELECT * FROM town_edges',
    ARRAY[3, 4, 3], 1, true, true);
-- ... or as service areas: everything goes to the start that reaches it
-- cheapest.  5 is 1 from 4 and from 6, 2 is 2 from both (the one-way e2
-- is closed towards 2): they go to the earlier start in the array.
SELECT start_vertex, vertex_id, agg_cost FROM turn_restrict_reached_vertices('SELECT * FROM town_edges',
    ARRAY[4, 6], 2, true, true, NULL, true);
SELECT start_vertex, vertex_id, agg_cost FROM turn_restrict_reached_vertices('SELECT * FROM town_edges',
    ARRAY[6, 4], 2, true, true, NULL, true);
SELECT start_vertex, edge_id, forward, from_vertex, end_cost FROM turn_restrict_driving_distance(
    'SELECT * FROM town_edges', ARRAY[4, 6], 1, true, true, NULL, true);

-- From points on edges: a traversal that leaves a point shows from_vertex
-- -1 and covers the part of its edge from the point.  A point at 0 or 1 is
-- the edge's vertex.
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1], ARRAY[0.25], 1, true, true);
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', ARRAY[1, 6], ARRAY[0.25, 1], 1,
    true, true);

-- u-turns and exact via chains apply as to routes: with dead_ends a route
-- may turn round at the end of a street.
CREATE TABLE dead_end (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO dead_end VALUES (1, 1, 2, 1, -1), (2, 2, 3, 1, 1);
SELECT vertex_id, agg_cost FROM turn_restrict_reached_vertices('SELECT * FROM dead_end', ARRAY[1], 5, true, true);
SET velmora_trsp.u_turns = dead_ends;
SELECT edge_id, forward, from_vertex, start_cost, end_cost FROM turn_restrict_driving_distance(
    'SELECT * FROM dead_end', ARRAY[1], 5, true, true);
RESET velmora_trsp.u_turns;

-- Negative restriction costs: a route is followed while its running cost
-- is within the budget.  e3 costs 1, less 3.5 after e2, so the route e1,
-- e2, e3 ends at 1 + 3 + 1 - 3.5 = 1.5; within a budget of 2 it is not
-- taken, since it has passed the budget at the end of e2 (4), but within 4
-- it is.
CREATE TABLE discount (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO discount VALUES (1, 1, 2, 1, -1), (2, 2, 3, 3, -1), (3, 3, 4, 1, -1);
SELECT edge_id, start_cost, end_cost, fraction FROM turn_restrict_driving_distance('SELECT * FROM discount',
    ARRAY[1], 2, true, true, 'SELECT 3 AS target_id, ''2'' AS via_path, -3.5::float8 AS to_cost');
SELECT edge_id, start_cost, end_cost, fraction FROM turn_restrict_driving_distance('SELECT * FROM discount',
    ARRAY[1], 4, true, true, 'SELECT 3 AS target_id, ''2'' AS via_path, -3.5::float8 AS to_cost');

-- Arguments: an empty start array reaches nothing; NULLs, a bad budget or
-- an unknown start are errors.
SELECT count(*) FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[]::int4[], 5, true, true);
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1], -1, true, true);
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1], 'NaN', true, true);
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1], NULL, true, true);
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', NULL::int4[], 1, true, true);
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', ARRAY[1, NULL], 1, true, true);
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', ARRAY[[1], [2]], 1, true, true);
SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town_edges', ARRAY[99], 1, true, true);
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[99], ARRAY[0.5], 1, true, true);
SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town_edges', ARRAY[1, 2], ARRAY[0.5], 1, true, true);

DROP VIEW town_edges;
DROP TABLE small_town, no_e1_into_e4, dead_end, discount;
