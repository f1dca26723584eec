-- Prints the benchmark's two Markdown tables from bench_stats and
-- bench_memory: run with psql -At after the timed rounds and the memory
-- probes.

\ir report_format.sql

CREATE FUNCTION pg_temp.ratio(value float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT round(value::numeric, 2)::text
$$;

\echo '| edges | statement | median (ms) | min - max (ms) | runs | result |'
\echo '|------:|-----------|------------:|---------------:|-----:|-------:|'
SELECT format('| %s | %s | %s | %s - %s | %s | %s%s |',
              to_char(edges, 'FM999,999,999'), label, pg_temp.ms(median_ms),
              pg_temp.ms(min_ms), pg_temp.ms(max_ms), repetitions, result,
              CASE WHEN stable THEN '' ELSE ' (varied!)' END)
FROM bench_stats
ORDER BY side, array_position(ARRAY['read_floor', 'count_floor', 'edge_floor', 'read_phase',
                                    'vertex_corner', 'vertex_pair', 'edge_corner'], kind), id;

-- Both the medians and the fastest runs: on a busy machine the fastest run
-- is the better guess of what a statement costs by itself.
CREATE TEMP VIEW per_side AS
WITH times AS (
    SELECT side, edges, kind, measure, ms
    FROM bench_stats,
         LATERAL (VALUES ('median', median_ms), ('fastest', min_ms)) AS m(measure, ms)
), sides AS (
    SELECT side, edges, measure,
           max(ms) FILTER (WHERE kind = 'read_floor') AS read_floor,
           max(ms) FILTER (WHERE kind = 'count_floor') AS count_floor,
           max(ms) FILTER (WHERE kind = 'vertex_corner') AS vertex_call,
           min(ms) FILTER (WHERE kind = 'vertex_pair') AS pair_low,
           max(ms) FILTER (WHERE kind = 'vertex_pair') AS pair_high,
           max(ms) FILTER (WHERE kind = 'edge_corner') AS edge_call,
           max(ms) FILTER (WHERE kind = 'edge_floor') AS edge_floor,
           max(ms) FILTER (WHERE kind = 'read_phase') AS read_phase
    FROM times
    GROUP BY side, edges, measure
), memory AS (
    SELECT side,
           percentile_disc(0.5) WITHIN GROUP (ORDER BY bytes) FILTER (WHERE probe = 'call') AS call_bytes,
           percentile_disc(0.5) WITHIN GROUP (ORDER BY bytes) FILTER (WHERE probe = 'read_floor') AS floor_bytes
    FROM bench_memory
    GROUP BY side
)
SELECT s.*, s.vertex_call * 1e6 / s.edges AS ns_per_edge,
       first_value(s.vertex_call * 1e6 / s.edges)
           OVER (PARTITION BY s.measure ORDER BY s.edges) AS smallest_ns_per_edge,
       (m.call_bytes - m.floor_bytes)::float8 / s.edges AS bytes_per_edge
FROM sides s
LEFT JOIN memory m USING (side);

\echo ''
\echo 'Medians:'
\echo ''
\echo '| edges | read floor (ms) | count(*) (ms) | vertex call (ms) | call / read floor | call / count(*) | call ns per edge | per edge vs smallest | random pairs (ms) | edge call (ms) | edge / vertex | peak above floor (B/edge) |'
\echo '|------:|------:|------:|------:|------:|------:|------:|------:|------:|------:|------:|------:|'
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s | %s - %s | %s | %s | %s |',
              to_char(edges, 'FM999,999,999'), pg_temp.ms(read_floor), pg_temp.ms(count_floor),
              pg_temp.ms(vertex_call), pg_temp.ratio(vertex_call / read_floor),
              pg_temp.ratio(vertex_call / count_floor), round(ns_per_edge::numeric, 0),
              pg_temp.ratio(ns_per_edge / smallest_ns_per_edge),
              pg_temp.ms(pair_low), pg_temp.ms(pair_high), pg_temp.ms(edge_call),
              pg_temp.ratio(edge_call / vertex_call),
              coalesce(round(bytes_per_edge::numeric, 1)::text, 'n/a'))
FROM per_side
WHERE measure = 'median'
ORDER BY edges;

\echo ''
\echo 'Fastest run of each statement:'
\echo ''
\echo '| edges | read floor (ms) | vertex call (ms) | call / read floor | call ns per edge | per edge vs smallest | edge call (ms) | edge / vertex |'
\echo '|------:|------:|------:|------:|------:|------:|------:|------:|'
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s |',
              to_char(edges, 'FM999,999,999'), pg_temp.ms(read_floor), pg_temp.ms(vertex_call),
              pg_temp.ratio(vertex_call / read_floor), round(ns_per_edge::numeric, 0),
              pg_temp.ratio(ns_per_edge / smallest_ns_per_edge), pg_temp.ms(edge_call),
              pg_temp.ratio(edge_call / vertex_call))
FROM per_side
WHERE measure = 'fastest'
ORDER BY edges;

\echo ''
\echo 'Reading inside a call (medians):'
\echo ''
\echo '| edges | edge read floor (ms) | call up to the engine (ms) | excess over the floor (ms) | excess (ns per edge) | rest of the call (ms) | rest / read floor |'
\echo '|------:|------:|------:|------:|------:|------:|------:|'
SELECT format('| %s | %s | %s | %s | %s | %s | %s |',
              to_char(edges, 'FM999,999,999'), pg_temp.ms(edge_floor), pg_temp.ms(read_phase),
              pg_temp.ms(read_phase - edge_floor),
              round(((read_phase - edge_floor) * 1e6 / edges)::numeric, 0),
              pg_temp.ms(vertex_call - read_phase),
              pg_temp.ratio((vertex_call - read_phase) / read_floor))
FROM per_side
WHERE measure = 'median'
ORDER BY edges;

\echo ''
\echo 'Row order and fresh backends:'
\echo ''
\echo '| edges | vertex call (ms) | shuffled rows (ms) | shuffled / ordered | shuffled / ordered (fastest runs) | shuffled / read floor | call in a fresh backend (ms) | fresh / warm |'
\echo '|------:|------:|------:|------:|------:|------:|------:|------:|'
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s |',
              to_char(s.edges, 'FM999,999,999'), pg_temp.ms(s.vertex_call),
              coalesce(pg_temp.ms(sh.median_ms), 'n/a'),
              coalesce(pg_temp.ratio(sh.median_ms / s.vertex_call), 'n/a'),
              coalesce(pg_temp.ratio(sh.min_ms / f.vertex_call), 'n/a'),
              coalesce(pg_temp.ratio(sh.median_ms / s.read_floor), 'n/a'),
              coalesce(pg_temp.ms(cold.ms), 'n/a'),
              coalesce(pg_temp.ratio(cold.ms / s.vertex_call), 'n/a'))
FROM per_side s
JOIN per_side f ON f.side = s.side AND f.measure = 'fastest'
LEFT JOIN (SELECT side, median_ms, min_ms FROM bench_stats WHERE kind = 'vertex_shuffled') sh ON sh.side = s.side
LEFT JOIN (SELECT side, percentile_cont(0.5) WITHIN GROUP (ORDER BY ms) AS ms FROM bench_cold GROUP BY side) cold
    ON cold.side = s.side
WHERE s.measure = 'median'
ORDER BY s.edges;
