--
-- Every function on a prepared network gives the rows of its reading form
-- on the queries the network was prepared from, row for row, and a
-- network that does not exist or may not be used fails as in the core.
--
-- Landmarks change the rows of routes between two vertices only (between
-- routes of equal cost); off, the core's rows are the plain search's.
SET velmora_trsp.landmarks = off;
SELECT turn_restrict_prepare_network('oakland', 'SELECT * FROM oakland_by_time',
    'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL');
SELECT turn_restrict_prepare_network('streets', 'SELECT * FROM streets', 'SELECT * FROM turns');
-- Without reverse costs the network's query has no reverse_cost column
-- (a function that took its has_reverse_cost for true would fail).
SELECT turn_restrict_prepare_network('streets_forward', 'SELECT id, source, target, cost, geom FROM streets',
                                     NULL, false);
SELECT turn_restrict_prepare_network('grid', 'SELECT * FROM grid', 'SELECT * FROM grid_turns');

-- A query's rows as text in the order it gives them, or its error as
-- "SQLSTATE: message".
CREATE FUNCTION rows_of(query text) RETURNS text[] LANGUAGE plpgsql AS $$
DECLARE
    result text[];
BEGIN
    EXECUTE format('SELECT coalesce(array_agg(q::text), ''{}'') FROM (%s) q', query) INTO result;
    RETURN result;
EXCEPTION WHEN OTHERS THEN
    RETURN ARRAY[SQLSTATE || ': ' || SQLERRM];
END $$;

-- Each case on the network and on its queries; what the reading form gave
-- ('rows', 'no rows' or its error) shows that the case tests something.
CREATE VIEW demo AS SELECT 'SRID=4326;POINT(-122.2990 37.8064)'::geometry AS a,
                           'SRID=4326;POINT(-122.3017 37.8101)'::geometry AS b;
SELECT c.label, p = r AS same,
       CASE WHEN r = '{}' THEN 'no rows' WHEN r[1] LIKE '(%' THEN 'rows' ELSE r[1] END AS reading
FROM (VALUES
    ('snap, one point',
     $$SELECT * FROM turn_restrict_snap('oakland', (SELECT a FROM demo))$$,
     $$SELECT * FROM turn_restrict_snap('SELECT * FROM oakland_by_time', (SELECT a FROM demo), true)$$),
    ('snap, points in and beyond the map',
     $$SELECT * FROM turn_restrict_snap('oakland', ARRAY(SELECT a FROM oakland_points ORDER BY n))$$,
     $$SELECT * FROM turn_restrict_snap('SELECT * FROM oakland_by_time', ARRAY(SELECT a FROM oakland_points ORDER BY n), true)$$),
    ('snap within 10 m',
     $$SELECT * FROM turn_restrict_snap('oakland', ARRAY(SELECT a FROM oakland_points ORDER BY n), 10)$$,
     $$SELECT * FROM turn_restrict_snap('SELECT * FROM oakland_by_time', ARRAY(SELECT a FROM oakland_points ORDER BY n), true, 10)$$),
    ('route',
     $$SELECT * FROM turn_restrict_shortest_path_point('oakland', (SELECT a FROM demo), (SELECT b FROM demo))$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM oakland_by_time', (SELECT a FROM demo), (SELECT b FROM demo),
           true, true, 'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL')$$),
    ('routes, 6 x 6 points',
     $$SELECT * FROM turn_restrict_shortest_path_point('oakland', ARRAY(SELECT a FROM oakland_points WHERE n <= 6 ORDER BY n),
           ARRAY(SELECT b FROM oakland_points WHERE n <= 6 ORDER BY n))$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM oakland_by_time', ARRAY(SELECT a FROM oakland_points WHERE n <= 6 ORDER BY n),
           ARRAY(SELECT b FROM oakland_points WHERE n <= 6 ORDER BY n), true, true,
           'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL')$$),
    ('line',
     $$SELECT turn_restrict_shortest_path_line('oakland', (SELECT a FROM demo), (SELECT b FROM demo))$$,
     $$SELECT turn_restrict_shortest_path_line('SELECT * FROM oakland_by_time', (SELECT a FROM demo), (SELECT b FROM demo),
           true, true, 'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL')$$),
    ('reached edges',
     $$SELECT * FROM turn_restrict_reached_edges('oakland', (SELECT a FROM demo), 120)$$,
     $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM oakland_by_time', (SELECT a FROM demo), 120, true, true,
           'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL')$$),
    ('isochrones',
     $$SELECT * FROM turn_restrict_isochrones('oakland', (SELECT a FROM demo), ARRAY[120, 60, 180], 500, 10)$$,
     $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM oakland_by_time', (SELECT a FROM demo), ARRAY[120, 60, 180], true, true,
           'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL', 500, 10)$$),
    ('streets: route through the turns',
     $$SELECT * FROM turn_restrict_shortest_path_point('streets', at(50, 210), at(150, -5))$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(50, 210), at(150, -5), true, true, 'SELECT * FROM turns')$$),
    ('streets: routes, round the block, the loop, the same point',
     $$SELECT * FROM turn_restrict_shortest_path_point('streets', ARRAY[at(195, 170), at(300, 250), at(30, 210)],
           ARRAY[at(195, 190), at(240, 245), at(30, 210)])$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', ARRAY[at(195, 170), at(300, 250), at(30, 210)],
           ARRAY[at(195, 190), at(240, 245), at(30, 210)], true, true, 'SELECT * FROM turns')$$),
    ('streets: reached edges past a forbidden turn',
     $$SELECT * FROM turn_restrict_reached_edges('streets', at(30, 203), 150)$$,
     $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 203), 150, true, true, 'SELECT * FROM turns')$$),
    ('streets: isochrones',
     $$SELECT * FROM turn_restrict_isochrones('streets', at(30, 200), ARRAY[0, 250, 50])$$,
     $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[0, 250, 50], true, true, 'SELECT * FROM turns')$$),
    ('streets: no edge within 2 m',
     $$SELECT * FROM turn_restrict_reached_edges('streets', at(30, 205), 60, 2)$$,
     $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 205), 60, true, true, 'SELECT * FROM turns', 2)$$),
    ('forward only: snap',
     $$SELECT * FROM turn_restrict_snap('streets_forward', ARRAY[at(195, 170), at(290, 5)])$$,
     $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, geom FROM streets', ARRAY[at(195, 170), at(290, 5)], false)$$),
    ('forward only: routes, one without',
     $$SELECT * FROM turn_restrict_shortest_path_point('streets_forward', ARRAY[at(150, -5), at(50, 210)], ARRAY[at(50, 210), at(150, -5)])$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT id, source, target, cost, geom FROM streets',
           ARRAY[at(150, -5), at(50, 210)], ARRAY[at(50, 210), at(150, -5)], true, false)$$),
    ('forward only: reached edges',
     $$SELECT * FROM turn_restrict_reached_edges('streets_forward', at(150, 95), 250)$$,
     $$SELECT * FROM turn_restrict_reached_edges('SELECT id, source, target, cost, geom FROM streets', at(150, 95), 250, true, false)$$),
    ('grid: routes between bends',
     $$SELECT * FROM turn_restrict_shortest_path_point('grid', ARRAY[at(130, 95), at(1700, 910), at(2290, 40)],
           ARRAY[at(2000, 2010), at(75, 1333)])$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM grid', ARRAY[at(130, 95), at(1700, 910), at(2290, 40)],
           ARRAY[at(2000, 2010), at(75, 1333)], true, true, 'SELECT * FROM grid_turns')$$),
    ('grid: isochrones',
     $$SELECT * FROM turn_restrict_isochrones('grid', at(1010, 1222), ARRAY[300, 900], 500, 3)$$,
     $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM grid', at(1010, 1222), ARRAY[300, 900], true, true,
           'SELECT * FROM grid_turns', 500, 3)$$)
) AS c(label, prepared, reading),
LATERAL rows_of(c.prepared) p, LATERAL rows_of(c.reading) r;

-- The route is the network's: after a change of its table it keeps the
-- answer it had until the network is refreshed, while the reading form
-- answers from the table at once (the change leaves the geometry alone).
CREATE TEMP TABLE route_cases_now (prepared text, reading text);
INSERT INTO route_cases_now VALUES
    ($$SELECT * FROM turn_restrict_shortest_path_point('streets', at(50, 210), at(150, -5))$$,
     $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(50, 210), at(150, -5), true, true,
                                                       'SELECT * FROM turns')$$);
CREATE TEMP TABLE before_change AS SELECT rows_of(prepared) AS answer FROM route_cases_now;
UPDATE streets SET cost = 300, reverse_cost = 300 WHERE id = 8;
SELECT rows_of(prepared) = (SELECT answer FROM before_change) AS as_prepared,
       rows_of(reading) <> (SELECT answer FROM before_change) AS reading_changed
FROM route_cases_now;
SELECT turn_restrict_refresh_network('streets');
SELECT rows_of(prepared) = rows_of(reading) AS same_after_refresh FROM route_cases_now;
UPDATE streets SET cost = 100, reverse_cost = 100 WHERE id = 8;
SELECT turn_restrict_refresh_network('streets');
DROP TABLE route_cases_now, before_change;

-- Single routes between the random points over West Oakland: the same
-- rows, or the same error (no path, no edge within 500 m).
SELECT count(*) AS pairs, count(*) FILTER (WHERE p <> r) AS different,
       count(*) FILTER (WHERE r[1] LIKE '(%') > 0 AS some_routes,
       count(*) FILTER (WHERE r[1] LIKE '22023:%') > 0 AS some_points_far_off
FROM oakland_points o,
     LATERAL rows_of(format('SELECT * FROM turn_restrict_shortest_path_point(prepared_network(''oakland''), %L::geometry, %L::geometry)',
                            o.a, o.b)) p,
     LATERAL rows_of(format('SELECT * FROM turn_restrict_shortest_path_point(''SELECT * FROM oakland_by_time'', %L::geometry, %L::geometry,
                                 true, true, ''SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL'')',
                            o.a, o.b)) r
WHERE o.n <= 40;

-- A call of every function on a network (a name, or NULL).
CREATE FUNCTION every_function(network text) RETURNS TABLE (label text, statement text) LANGUAGE sql AS $$
    SELECT f.label, format(f.statement, quote_nullable(network)) FROM (VALUES
        ('snap', 'SELECT * FROM turn_restrict_snap(%s, at(30, 200))'),
        ('snap, points', 'SELECT * FROM turn_restrict_snap(%s, ARRAY[at(30, 200)])'),
        ('route', 'SELECT * FROM turn_restrict_shortest_path_point(%s, at(30, 200), at(150, -5))'),
        ('routes', 'SELECT * FROM turn_restrict_shortest_path_point(%s, ARRAY[at(30, 200)], ARRAY[at(150, -5)])'),
        ('line', 'SELECT turn_restrict_shortest_path_line(%s, at(30, 200), at(150, -5))'),
        ('reached edges', 'SELECT * FROM turn_restrict_reached_edges(%s, at(30, 200), 60)'),
        ('isochrones', 'SELECT * FROM turn_restrict_isochrones(%s, at(30, 200), ARRAY[60])')) f(label, statement) $$;
SELECT f.label, outcome(f.statement) FROM every_function(NULL) f;

-- A network that does not exist, and one this role may neither use nor
-- read the tables of: the core's errors, for every function.
CREATE FUNCTION as_the_core(network text) RETURNS TABLE (label text, as_the_core bool) LANGUAGE sql AS $$
    SELECT f.label, outcome(f.statement) = outcome(format(
               'SELECT * FROM turn_restrict_shortest_path_edge(%L::prepared_network, 1, 0.5, 2, 0.5)', network))
    FROM every_function(network) f $$;
SELECT * FROM as_the_core('nowhere');
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_edge(prepared_network('nowhere'), 1, 0.5, 2, 0.5)$$);
CREATE ROLE regress_velmora_stranger;
CREATE ROLE regress_velmora_driver;
SELECT turn_restrict_grant_network('streets', 'regress_velmora_driver');
SET ROLE regress_velmora_stranger;
SELECT * FROM as_the_core('streets');
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_edge(prepared_network('streets'), 1, 0.5, 2, 0.5)$$);
-- A grant lets a role route on the network, but the snap still reads the
-- edge query with the caller's rights.
SET ROLE regress_velmora_driver;
SELECT count(*) > 0 AS routes FROM turn_restrict_shortest_path_edge(prepared_network('streets'), 1, 0.5, 12, 0.5);
SELECT outcome(f.statement), count(*) FROM every_function('streets') f GROUP BY 1;
RESET ROLE;
GRANT SELECT ON streets, turns TO regress_velmora_driver;
SET ROLE regress_velmora_driver;
SELECT rows_of($$SELECT * FROM turn_restrict_shortest_path_point('streets', at(50, 210), at(150, -5))$$) =
       rows_of($$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(50, 210), at(150, -5), true, true,
                                                                 'SELECT * FROM turns')$$) AS same;
RESET ROLE;

SELECT turn_restrict_drop_network(name::prepared_network) FROM prepared_networks ORDER BY name;
DROP OWNED BY regress_velmora_stranger, regress_velmora_driver;
DROP ROLE regress_velmora_stranger, regress_velmora_driver;
DROP FUNCTION as_the_core(text), every_function(text), rows_of(text);
DROP VIEW demo;
RESET velmora_trsp.landmarks;
