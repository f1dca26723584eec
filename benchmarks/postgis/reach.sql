-- Reach on the benchmark grid of bench.sql (run after it, on the same
-- table): the core's turn_restrict_driving_distance against a route call
-- and the read floor, service areas against one start, and one isochrone
-- call of the companion.  Run with psql -v side=N; bench.reps as for
-- bench.sql; needs bench_read_floor(text, bool, text) loaded.  Prints the
-- results table.
\set ON_ERROR_STOP 1
\set edges '''SELECT id, source, target, cost, reverse_cost FROM grid'''
-- The corners, the middle, and 40 starts spread over the grid.
CREATE TABLE reach_starts AS
SELECT 1 AS corner, :side * :side AS far_corner, (:side / 2) * :side + :side / 2 + 1 AS middle,
       ARRAY(SELECT (i * 7919) % (:side * :side) + 1 FROM generate_series(1, 40) i) AS forty;
-- The budget that reaches about 1% of the grid's vertices from the middle.
CREATE TABLE reach_budget AS
SELECT percentile_disc(0.01) WITHIN GROUP (ORDER BY r.agg_cost) AS one_percent
FROM reach_starts, turn_restrict_reached_vertices(:edges, ARRAY[middle], 'Infinity', true, true) r;
CREATE TABLE reach_place AS
SELECT ST_SetSRID(ST_MakePoint(-122.6 + 0.00114 * (:side / 2 + 0.3), 37.5 + 0.0009 * (:side / 2)), 4326) AS p;

-- Timed by bench.sql's time_it into its timings table, whose own rows
-- (other names) it has reported already.
-- Interleaved rounds on one connection; the first round warms up.
DO $$
DECLARE
    edges constant text := 'SELECT id, source, target, cost, reverse_cost FROM grid';
    st reach_starts := (SELECT s FROM reach_starts s);
    budget float8 := (SELECT one_percent FROM reach_budget);
BEGIN
    FOR r IN 0 .. current_setting('bench.reps')::int LOOP
        PERFORM time_it(r, 'route corner to corner', format(
            'SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, %s, %s, true, true)', edges, st.corner, st.far_corner));
        PERFORM time_it(r, 'reach, whole grid', format(
            'SELECT count(*) FROM turn_restrict_driving_distance(%L, ARRAY[%s], ''Infinity'', true, true)', edges, st.corner));
        PERFORM time_it(r, 'read floor', format('SELECT bench_read_floor(%L, true, NULL)', edges));
        PERFORM time_it(r, 'reach, 1% of the grid', format(
            'SELECT count(*) FROM turn_restrict_driving_distance(%L, ARRAY[%s], %s, true, true)', edges, st.middle, budget));
        PERFORM time_it(r, 'reach, one start (whole grid)', format(
            'SELECT count(*) FROM turn_restrict_driving_distance(%L, ARRAY[%s], ''Infinity'', true, true)',
            edges, st.middle));
        PERFORM time_it(r, 'reach, 40 starts, service areas', format(
            'SELECT count(*) FROM turn_restrict_driving_distance(%L, %L::int4[], ''Infinity'', true, true, NULL, true)',
            edges, st.forty));
        PERFORM time_it(r, 'isochrones, 1/3, 2/3 and all of the 1% budget', format(
            'SELECT count(*) FROM reach_place, turn_restrict_isochrones(''SELECT * FROM grid'', p, ARRAY[%s, %s, %s], true, true)',
            budget / 3, 2 * budget / 3, budget));
        PERFORM time_it(r, 'reach from the isochrones'' point, 1% budget', format(
            'SELECT count(*) FROM reach_place, turn_restrict_reached_edges(''SELECT * FROM grid'', p, %s, true, true)', budget));
    END LOOP;
END $$;

\pset format unaligned
\pset tuples_only on
\echo
SELECT format('Budget for 1%% of the grid: %s (from vertex %s: %s of %s vertices, %s traversals).',
              round(b.one_percent::numeric, 1), s.middle,
              (SELECT count(*) FROM turn_restrict_reached_vertices(:edges, ARRAY[s.middle], b.one_percent, true, true)),
              :side * :side,
              (SELECT count(*) FROM turn_restrict_driving_distance(:edges, ARRAY[s.middle], b.one_percent, true, true)))
FROM reach_budget b, reach_starts s;
SELECT format('Rows: route %s, whole-grid reach %s, service areas from 40 starts %s.',
              (SELECT count(*) FROM reach_starts s, turn_restrict_shortest_path_vertex(:edges, s.corner, s.far_corner, true, true)),
              (SELECT count(*) FROM reach_starts s, turn_restrict_driving_distance(:edges, ARRAY[s.corner], 'Infinity', true, true)),
              (SELECT count(*) FROM reach_starts s, turn_restrict_driving_distance(:edges, s.forty, 'Infinity', true, true, NULL, true)));
\echo
\echo '| what | median (ms) | min (ms) | against | ratio | target |'
\echo '|------|------------:|---------:|---------|------:|-------:|'
WITH m AS (SELECT what, percentile_cont(0.5) WITHIN GROUP (ORDER BY ms) AS median, min(ms) AS fastest
           FROM timings WHERE round > 0 GROUP BY what),
pairs(what, base, target, ord) AS (VALUES
    ('route corner to corner', NULL, NULL, 1),
    ('reach, whole grid', 'route corner to corner', '1.1', 2),
    ('read floor', NULL, NULL, 3),
    ('reach, 1% of the grid', 'read floor', '1.3', 4),
    ('reach, one start (whole grid)', NULL, NULL, 5),
    ('reach, 40 starts, service areas', 'reach, one start (whole grid)', '1.2', 6),
    ('reach from the isochrones'' point, 1% budget', NULL, NULL, 7),
    ('isochrones, 1/3, 2/3 and all of the 1% budget', 'reach from the isochrones'' point, 1% budget', NULL, 8))
SELECT format('| %s | %s | %s | %s | %s | %s |', p.what, round(m.median::numeric, 1), round(m.fastest::numeric, 1),
              coalesce(p.base, ''), coalesce(round((m.median / b.median)::numeric, 3)::text, ''), coalesce(p.target, ''))
FROM pairs p JOIN m ON m.what = p.what LEFT JOIN m b ON b.what = p.base
ORDER BY p.ord;
