--
-- Prepared networks: read once, kept under a name, routed on by every
-- function with the rows a reading call gives.
--

-- A 12 x 12 grid with uneven costs, some one-way streets, forbidden and
-- priced turns and a two-edge via chain.
CREATE TABLE town AS
SELECT row_number() OVER (ORDER BY a, b)::int4 AS id, a AS source, b AS target,
       (1 + (a * 7 + b * 13) % 9)::float8 AS cost,
       CASE WHEN (a * 7 + b * 3) % 10 = 0 THEN -1 ELSE (1 + (a * 5 + b * 3) % 7)::float8 END AS reverse_cost
FROM (SELECT v AS a, v + 1 AS b FROM generate_series(1, 144) AS v WHERE v % 12 <> 0
      UNION ALL
      SELECT v, v + 12 FROM generate_series(1, 132) AS v) AS pairs;
CREATE TABLE town_turns AS
SELECT e2.id AS target_id, e1.id::text AS via_path,
       CASE WHEN e1.id % 3 = 0 THEN 1e15 ELSE 2.5 END::float8 AS to_cost
FROM town e1 JOIN town e2 ON e1.target = e2.source
WHERE (e1.id * 31 + e2.id) % 17 = 0;
INSERT INTO town_turns
SELECT e3.id, e2.id || ',' || e1.id, 1e15
FROM town e1 JOIN town e2 ON e1.target = e2.source JOIN town e3 ON e2.target = e3.source
WHERE e1.id IN (40, 41, 90) ORDER BY e1.id, e2.id, e3.id LIMIT 3;

-- A query's rows in a canonical order, or its error as "SQLSTATE: message".
CREATE FUNCTION answer_of(query text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    result text;
BEGIN
    EXECUTE format('SELECT coalesce(string_agg(q::text, '' '' ORDER BY q::text), ''no rows'') FROM (%s) AS q', query)
        INTO result;
    RETURN result;
EXCEPTION WHEN OTHERS THEN
    RETURN SQLSTATE || ': ' || SQLERRM;
END $$;

-- Whether two queries give the same rows, as many times each (or the same error).
CREATE FUNCTION same_rows(a text, b text) RETURNS bool
LANGUAGE sql AS $$ SELECT answer_of(a) = answer_of(b) $$;

SELECT turn_restrict_prepare_network('town', 'SELECT * FROM town', 'SELECT * FROM town_turns');
SELECT name, owner = current_user::regrole AS owned, edges, vertices, restrictions, bytes > 0 AS has_bytes, bytes_per_edge > 0 AS per_edge,
       landmarks > 0 AS has_landmarks, exact_via_chains, tables_written_since, relations, grantees, usable,
       edges_sql, restrictions_sql
FROM prepared_networks;

-- Every routing function: the same rows on the network as on its queries.
SET velmora_trsp.landmarks = off;
SELECT label, same_rows(prepared, reading)
FROM (VALUES
    ('vertex', $$SELECT * FROM turn_restrict_shortest_path_vertex('town'::prepared_network, 1, 144)$$,
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM town', 1, 144, true, true, 'SELECT * FROM town_turns')$$),
    ('vertex, other way', $$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 140, 5)$$,
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM town', 140, 5, true, true, 'SELECT * FROM town_turns')$$),
    ('edge', $$SELECT * FROM turn_restrict_shortest_path_edge(prepared_network('town'), 3, 0.25, 200, 0.75)$$,
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM town', 3, 0.25, 200, 0.75, true, true, 'SELECT * FROM town_turns')$$),
    ('vertex batch', $$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), ARRAY[1, 77, 130], ARRAY[144, 12, 60])$$,
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM town', ARRAY[1, 77, 130], ARRAY[144, 12, 60], true, true, 'SELECT * FROM town_turns')$$),
    ('combinations', $$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 'SELECT 1 AS source, 100 AS target UNION ALL SELECT 50, 3')$$,
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM town', 'SELECT 1 AS source, 100 AS target UNION ALL SELECT 50, 3', true, true, 'SELECT * FROM town_turns')$$),
    ('edge batch', $$SELECT * FROM turn_restrict_shortest_path_edge(prepared_network('town'), ARRAY[3, 90], NULL, ARRAY[200, 11], ARRAY[0.1, 0.9])$$,
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM town', ARRAY[3, 90], NULL, ARRAY[200, 11], ARRAY[0.1, 0.9], true, true, 'SELECT * FROM town_turns')$$),
    ('cost matrix', $$SELECT * FROM turn_restrict_cost_matrix(prepared_network('town'), ARRAY[1, 12, 133, 144, 70])$$,
     $$SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM town', ARRAY[1, 12, 133, 144, 70], true, true, 'SELECT * FROM town_turns')$$),
    ('driving distance', $$SELECT * FROM turn_restrict_driving_distance(prepared_network('town'), ARRAY[70, 1], 12)$$,
     $$SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town', ARRAY[70, 1], 12, true, true, 'SELECT * FROM town_turns')$$),
    ('driving distance, points, service areas', $$SELECT * FROM turn_restrict_driving_distance(prepared_network('town'), ARRAY[5, 150], ARRAY[0.5, 0.2], 9, true)$$,
     $$SELECT * FROM turn_restrict_driving_distance('SELECT * FROM town', ARRAY[5, 150], ARRAY[0.5, 0.2], 9, true, true, 'SELECT * FROM town_turns', true)$$),
    ('reached vertices', $$SELECT * FROM turn_restrict_reached_vertices(prepared_network('town'), ARRAY[70], 10)$$,
     $$SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town', ARRAY[70], 10, true, true, 'SELECT * FROM town_turns')$$),
    ('reached vertices, points', $$SELECT * FROM turn_restrict_reached_vertices(prepared_network('town'), ARRAY[5], ARRAY[0.3], 10)$$,
     $$SELECT * FROM turn_restrict_reached_vertices('SELECT * FROM town', ARRAY[5], ARRAY[0.3], 10, true, true, 'SELECT * FROM town_turns')$$)
) AS cases(label, prepared, reading);

-- With landmarks (the default) routes between two vertices keep their
-- totals; their rows may differ only between routes of equal cost.
RESET velmora_trsp.landmarks;
SELECT count(*) AS pairs, count(*) FILTER (WHERE p = r) AS equal_totals,
       count(*) FILTER (WHERE p LIKE '38001%') AS failed, min(p) FILTER (WHERE p LIKE '38001%') AS failure
FROM generate_series(1, 144, 13) AS s, generate_series(3, 144, 17) AS t,
     LATERAL answer_of(format('SELECT sum(cost) FROM turn_restrict_shortest_path_vertex(prepared_network(''town''), %s, %s)', s, t)) AS p,
     LATERAL answer_of(format('SELECT sum(cost) FROM turn_restrict_shortest_path_vertex(''SELECT * FROM town'', %s, %s, true, true,
                                                                               ''SELECT * FROM town_turns'')', s, t)) AS r
WHERE s <> t;

-- What a call on a network reports as a reading call does.
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 999)$$);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 999, 1)$$);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_edge(prepared_network('town'), 999, 0.5, 1, 0.5)$$);
SELECT answer_of($$SELECT * FROM turn_restrict_cost_matrix(prepared_network('town'), ARRAY[1, 999])$$);
SELECT answer_of($$SELECT * FROM turn_restrict_reached_vertices(prepared_network('town'), ARRAY[999], 3)$$);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), NULL, 1)$$);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('nowhere'), 1, 2)$$);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('no/where'), 1, 2)$$);

-- Preparing: names, duplicates, arguments.
SELECT turn_restrict_prepare_network('town', 'SELECT * FROM town');
SELECT turn_restrict_prepare_network('', 'SELECT * FROM town');
SELECT turn_restrict_prepare_network('../town', 'SELECT * FROM town');
SELECT turn_restrict_prepare_network(repeat('x', 64), 'SELECT * FROM town');
SELECT turn_restrict_prepare_network('other', NULL);
SELECT turn_restrict_prepare_network('other', 'SELECT * FROM town', NULL, true, 65);
SELECT turn_restrict_prepare_network('other', 'SELECT * FORM town');
SELECT turn_restrict_prepare_network('other', 'SELECT * FROM town', 'SELECT 5 AS target_id, ''4'' AS via_path, -1.0::float8 AS to_cost', true, 4);
SELECT count(*) AS networks, count(*) FILTER (WHERE name = 'other') AS other FROM prepared_networks;

-- The via-chain mode is the network's: a session with the other setting
-- is told, as the chain's rows would differ.
SET velmora_trsp.exact_via_chains = on;
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 144)$$);
SELECT turn_restrict_prepare_network('town_exact', 'SELECT * FROM town', 'SELECT * FROM town_turns');
SELECT name, exact_via_chains FROM prepared_networks ORDER BY name;
SELECT same_rows($$SELECT * FROM turn_restrict_cost_matrix(prepared_network('town_exact'), ARRAY[1, 40, 41, 144])$$,
                 $$SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM town', ARRAY[1, 40, 41, 144], true, true, 'SELECT * FROM town_turns')$$);
RESET velmora_trsp.exact_via_chains;
SELECT turn_restrict_drop_network('town_exact');

-- Refreshing reads the queries again; the list hints that they changed.
UPDATE town SET cost = cost + 100 WHERE id = 1;
SELECT pg_stat_force_next_flush();
SELECT 1;
SELECT name, tables_written_since FROM prepared_networks;
SELECT sum(cost) FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 2);
SELECT turn_restrict_refresh_network('town');
SELECT name, tables_written_since FROM prepared_networks;
SELECT sum(cost) FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 2);
UPDATE town SET cost = cost - 100 WHERE id = 1;

-- Preparing takes effect at once, also in a transaction that rolls back.
BEGIN;
SELECT turn_restrict_prepare_network('kept', 'SELECT * FROM net');
ROLLBACK;
SELECT name, edges FROM prepared_networks WHERE name = 'kept';

-- Dropping.
SELECT turn_restrict_drop_network('kept');
SELECT turn_restrict_drop_network('kept');
SELECT turn_restrict_drop_network('kept', true);

-- The bound on all prepared networks of the server.
SET velmora_trsp.prepared_memory = '64kB';
SELECT turn_restrict_prepare_network('too_big', 'SELECT * FROM town');
SELECT turn_restrict_refresh_network('town');
RESET velmora_trsp.prepared_memory;
SELECT count(*) FROM prepared_networks WHERE name = 'too_big';

-- Rights.  A role may use a network when it may read what it was
-- prepared from, or when the owner granted it; only the owner (or a
-- superuser) refreshes, drops and grants.
CREATE ROLE regress_velmora_planner;
CREATE ROLE regress_velmora_driver;
CREATE TABLE town_names (id int4, name text, secret text);
INSERT INTO town_names SELECT id, 'street ' || id, 'x' FROM town;
GRANT SELECT (id, name) ON town_names TO regress_velmora_planner;
GRANT SELECT ON town, town_turns TO regress_velmora_planner;
SELECT turn_restrict_prepare_network('named',
    'SELECT t.* FROM town t JOIN town_names n USING (id) WHERE n.name IS NOT NULL');
CREATE FUNCTION town_cost(c float8) RETURNS float8 LANGUAGE sql IMMUTABLE AS 'SELECT c * 2';
SELECT turn_restrict_prepare_network('computed',
    'SELECT id, source, target, town_cost(cost) AS cost, reverse_cost FROM town');
SET ROLE regress_velmora_planner;
SELECT name, usable, edges_sql IS NOT NULL AS sees_query FROM prepared_networks ORDER BY name;
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 144)$$) =
       outcome($$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM town', 1, 144, true, true, 'SELECT * FROM town_turns')$$) AS same;
SELECT count(*) > 0 AS rows FROM turn_restrict_shortest_path_vertex(prepared_network('named'), 1, 144);
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('computed'), 1, 144)$$);
SELECT turn_restrict_refresh_network('town');
SELECT turn_restrict_drop_network('town');
SELECT turn_restrict_grant_network('town', 'regress_velmora_driver');
SET ROLE regress_velmora_driver;
SELECT label, answer_of(query)
FROM (VALUES
    ('vertex', $$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 144)$$),
    ('edge', $$SELECT * FROM turn_restrict_shortest_path_edge(prepared_network('town'), 3, 0.5, 200, 0.5)$$),
    ('batch', $$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), ARRAY[1], ARRAY[144])$$),
    ('matrix', $$SELECT * FROM turn_restrict_cost_matrix(prepared_network('town'), ARRAY[1, 144])$$),
    ('reach', $$SELECT * FROM turn_restrict_reached_vertices(prepared_network('town'), ARRAY[1], 3)$$)
) AS cases(label, query);
SELECT name, usable, edges_sql FROM prepared_networks WHERE name = 'town';
RESET ROLE;
SELECT turn_restrict_grant_network('town', 'regress_velmora_driver');
SELECT turn_restrict_grant_network('computed', 'regress_velmora_planner');
SELECT name, grantees FROM prepared_networks ORDER BY name;
SET ROLE regress_velmora_driver;
SELECT count(*) > 0 AS rows FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 144);
SET ROLE regress_velmora_planner;
SELECT count(*) > 0 AS rows FROM turn_restrict_shortest_path_vertex(prepared_network('computed'), 1, 144);
RESET ROLE;
SELECT turn_restrict_revoke_network('town', 'regress_velmora_driver');
-- Taking a right away closes the network to those who relied on it.
REVOKE SELECT (name) ON town_names FROM regress_velmora_planner;
SET ROLE regress_velmora_driver;
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('town'), 1, 144)$$);
SET ROLE regress_velmora_planner;
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('named'), 1, 144)$$);
RESET ROLE;

-- A network outlives the relation it was read from; then only its owner,
-- the grants and superusers may use it, and the list says it is gone.
CREATE TABLE short_lived AS SELECT * FROM net;
GRANT SELECT ON short_lived TO regress_velmora_planner;
SELECT turn_restrict_prepare_network('short_lived', 'SELECT * FROM short_lived');
DROP TABLE short_lived;
SELECT name, tables_written_since, relations FROM prepared_networks WHERE name = 'short_lived';
SELECT sum(cost) FROM turn_restrict_shortest_path_vertex(prepared_network('short_lived'), 1, 6);
SET ROLE regress_velmora_planner;
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex(prepared_network('short_lived'), 1, 6)$$);
RESET ROLE;

SELECT turn_restrict_drop_network(name::prepared_network) FROM prepared_networks ORDER BY name;
DROP FUNCTION town_cost(float8);
DROP TABLE town_names;
DROP OWNED BY regress_velmora_planner, regress_velmora_driver;
DROP ROLE regress_velmora_planner, regress_velmora_driver;
