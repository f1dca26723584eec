--
-- The settings velmora_trsp.u_turns and velmora_trsp.u_turn_cost: where a
-- route may turn back onto the edge it just travelled, and at what price.
-- Every routing function reads them.
--
-- Three edges: from vertex 1 a one-way street (e1) leads to 2, where the
-- turn into e5 (towards 5) is forbidden; e2 goes on to 3, where a
-- cul-de-sac (e7) ends at 6.  The only routes from 1 to 5 turn round,
-- at 3 or at the end of the cul-de-sac, and come back along e2.
--
--   1 --e1--> 2 ---e2--- 3 ---e7--- 6
--             |
--             e5
--             |
--             5
CREATE TABLE cul_de_sac (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO cul_de_sac VALUES (1, 1, 2, 1, -1), (2, 2, 3, 1, 1), (5, 2, 5, 1, 1), (7, 3, 6, 1, 1);
CREATE TABLE no_left_at_2 AS SELECT 5 AS target_id, '1'::text AS via_path, 1e15::float8 AS to_cost;

-- never, the default: today's rows, no route.
SELECT vertex_outcome('SELECT * FROM cul_de_sac', 1, 5, 'SELECT * FROM no_left_at_2');
SHOW velmora_trsp.u_turns;
SHOW velmora_trsp.u_turn_cost;

-- dead_ends: the route turns round at the end of the cul-de-sac (the row
-- that enters e7 at 6), not at 3, where it could go on.
SET velmora_trsp.u_turns = dead_ends;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM cul_de_sac', 1, 5, true, true,
    'SELECT * FROM no_left_at_2');

-- The cost of turning shows on the u-turn's row; a restriction can name
-- the u-turn like any turn (target and via the same edge).
SET velmora_trsp.u_turn_cost = 2.5;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM cul_de_sac', 1, 5, true, true,
    'SELECT * FROM no_left_at_2 UNION ALL SELECT 7, ''7'', 0.25');
RESET velmora_trsp.u_turn_cost;

-- everywhere: it turns at 3 already.
SET velmora_trsp.u_turns = everywhere;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM cul_de_sac', 1, 5, true, true,
    'SELECT * FROM no_left_at_2');

-- The many-routes forms, the matrix and points read the same settings.
SET velmora_trsp.u_turns = dead_ends;
SELECT path_id, start_vertex, end_vertex, agg_cost FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM cul_de_sac', ARRAY[1], ARRAY[5, 6], true, true, 'SELECT * FROM no_left_at_2')
WHERE edge_id = -1 ORDER BY path_id;
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM cul_de_sac', ARRAY[1, 5], true, true,
    'SELECT * FROM no_left_at_2');
-- From the middle of the one-way e1 to the middle of e5.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM cul_de_sac', 1, 0.5, 5, 0.5, true, true,
    'SELECT * FROM no_left_at_2');
RESET velmora_trsp.u_turns;
SELECT vertex_outcome('SELECT * FROM cul_de_sac', 1, 5, 'SELECT * FROM no_left_at_2');

-- Bad values are refused with the setting's own error.
SET velmora_trsp.u_turns = sometimes;
SET velmora_trsp.u_turn_cost = -1;
SET velmora_trsp.u_turn_cost = 'NaN';
SHOW velmora_trsp.u_turn_cost;

DROP TABLE cul_de_sac, no_left_at_2;
