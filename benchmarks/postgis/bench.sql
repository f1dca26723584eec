-- The PostGIS companion against the edge form on the benchmark grid's
-- size: a side x side grid of streets about 100 m long in longitude and
-- latitude (random costs, about 10% one-way), geometry with a GiST index
-- and a primary key, as a routing table would have them.  Run with psql
-- -v side=N -v reps=N; prints the results table.
\set ON_ERROR_STOP 1
SELECT setseed(0.42);
CREATE TABLE grid (id int4 PRIMARY KEY, source int4, target int4, cost float8, reverse_cost float8,
                   geom geometry(LineString, 4326));
INSERT INTO grid
SELECT row_number() OVER (ORDER BY v, horizontal), v, v + CASE WHEN horizontal THEN 1 ELSE :side END,
       50 + 100 * random(), CASE WHEN random() < 0.1 THEN -1 ELSE 50 + 100 * random() END,
       ST_SetSRID(ST_MakeLine(ST_MakePoint(-122.6 + 0.00114 * x, 37.5 + 0.0009 * y),
                              ST_MakePoint(-122.6 + 0.00114 * (x + CASE WHEN horizontal THEN 1 ELSE 0 END),
                                           37.5 + 0.0009 * (y + CASE WHEN horizontal THEN 0 ELSE 1 END))), 4326)
FROM (SELECT y * :side + x + 1 AS v, x, y FROM generate_series(0, :side - 1) x, generate_series(0, :side - 1) y) g,
     (VALUES (true), (false)) h(horizontal)
WHERE (horizontal AND x < :side - 1) OR (NOT horizontal AND y < :side - 1);
CREATE INDEX ON grid USING gist (geom);
VACUUM ANALYZE grid;

-- Two places near opposite corners, and 1,000 random places.
CREATE TABLE places AS
SELECT ST_SetSRID(ST_MakePoint(-122.6 + 0.00114 * 3.3, 37.5 + 0.0009 * 2.6), 4326) AS a,
       ST_SetSRID(ST_MakePoint(-122.6 + 0.00114 * (:side - 3.7), 37.5 + 0.0009 * (:side - 2.4)), 4326) AS b,
       ARRAY(SELECT ST_SetSRID(ST_MakePoint(-122.6 + 0.00114 * (:side - 1) * random(),
                                            37.5 + 0.0009 * (:side - 1) * random()), 4326)
             FROM generate_series(1, 1000)) AS many;
CREATE TABLE snapped AS
SELECT s.*, t.edge_id AS end_edge, t.position AS end_position
FROM places, turn_restrict_snap('SELECT * FROM grid', a, true) s, turn_restrict_snap('SELECT * FROM grid', b, true) t;

-- The plans: the nearest-edge search through the query as written uses
-- the GiST index, and the lookup of the route's geometry the primary key.
\echo '```'
EXPLAIN (COSTS OFF) SELECT q.geom FROM (SELECT * FROM grid) q WHERE q.geom IS NOT NULL AND (q.cost >= 0 OR q.reverse_cost >= 0)
    ORDER BY q.geom <-> (SELECT a FROM places) LIMIT 1;
EXPLAIN (COSTS OFF) SELECT q.id, q.geom FROM (SELECT * FROM grid) q WHERE q.id = ANY('{1,2,3}'::int4[]);
\echo '```'

CREATE TABLE timings (round int, what text, ms float8);
CREATE FUNCTION time_it(round int, what text, statement text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    t0 timestamptz := clock_timestamp();
BEGIN
    EXECUTE statement;
    INSERT INTO timings VALUES (round, what, 1000 * extract(epoch FROM clock_timestamp() - t0));
END $$;

-- Interleaved rounds on one connection; the first round warms up.
DO $$
DECLARE
    edge_form text := format($q$SELECT count(*) FROM turn_restrict_shortest_path_edge(
        'SELECT id, source, target, cost, reverse_cost FROM grid', %s, %s, %s, %s, true, true)$q$,
        (SELECT edge_id FROM snapped), (SELECT position FROM snapped),
        (SELECT end_edge FROM snapped), (SELECT end_position FROM snapped));
BEGIN
    FOR r IN 0 .. current_setting('bench.reps')::int LOOP
        PERFORM time_it(r, 'edge form', edge_form);
        PERFORM time_it(r, 'route between points',
            $q$SELECT sum(ST_NPoints(p.geom)) FROM places, turn_restrict_shortest_path_point(
                'SELECT * FROM grid', a, b, true, true) p$q$);
        PERFORM time_it(r, 'route as one LineString',
            $q$SELECT ST_NPoints(turn_restrict_shortest_path_line('SELECT * FROM grid', a, b, true, true)) FROM places$q$);
        PERFORM time_it(r, 'snapping 1,000 points',
            $q$SELECT count(s.edge_id) FROM places, turn_restrict_snap('SELECT * FROM grid', many, true) s$q$);
    END LOOP;
END $$;

\pset format unaligned
\pset tuples_only on
\echo
\echo '| edges | what | median (ms) | min (ms) | / edge form | target |'
\echo '|------:|------|------------:|---------:|------------:|-------:|'
WITH m AS (SELECT what, percentile_cont(0.5) WITHIN GROUP (ORDER BY ms) AS median, min(ms) AS fastest
           FROM timings WHERE round > 0 GROUP BY what)
SELECT format('| %s | %s | %s | %s | %s | %s |', to_char((SELECT count(*) FROM grid), 'FM9,999,999'), m.what,
              round(m.median::numeric, 1), round(m.fastest::numeric, 1),
              round((m.median / e.median)::numeric, 3),
              CASE m.what WHEN 'route between points' THEN '1.05' WHEN 'snapping 1,000 points' THEN '0.2' ELSE '' END)
FROM m, m e WHERE e.what = 'edge form'
ORDER BY CASE m.what WHEN 'edge form' THEN 0 WHEN 'route between points' THEN 1
                     WHEN 'route as one LineString' THEN 2 ELSE 3 END;
\echo
SELECT format('Route: %s rows, %s m on the sphere; 1,000 points snapped: %s within 500 m.',
              (SELECT count(*) FROM places, turn_restrict_shortest_path_point('SELECT * FROM grid', a, b, true, true)),
              (SELECT round(ST_Length(turn_restrict_shortest_path_line('SELECT * FROM grid', a, b, true, true)::geography, false)::numeric)
               FROM places),
              (SELECT count(s.edge_id) FROM places, turn_restrict_snap('SELECT * FROM grid', many, true) s));
