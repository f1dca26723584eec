-- Prints the batch table of the server benchmark: each batch against the
-- single call it replaces, timed in the same rounds; run with psql -At.

\echo '| edges | batch | threads | median (ms) | compared with | its median (ms) | ratio | target | speed-up vs 1 thread |'
\echo '|------:|-------|--------:|------------:|---------------|----------------:|------:|-------:|---------------------:|'
WITH singles AS (
    SELECT side, max(median_ms) FILTER (WHERE kind = 'vertex_corner') AS vertex_ms,
           max(median_ms) FILTER (WHERE kind = 'edge_corner') AS edge_ms
    FROM bench_stats GROUP BY side
), batches AS (
    SELECT b.*, CASE WHEN b.kind = 'points' THEN s.edge_ms ELSE s.vertex_ms END AS single_ms,
           CASE WHEN b.kind = 'points' THEN 'edge call, corners' ELSE 'vertex call, corners' END AS single,
           CASE WHEN b.kind = 'one_to_100' THEN '1.5'
                WHEN b.kind = 'matrix' AND b.threads = 1 THEN '10'
                WHEN b.kind = 'matrix' AND b.threads = 8 THEN '3'
                WHEN b.kind = 'points' AND b.threads = 8 THEN '15' ELSE '' END AS target,
           first_value(b.median_ms) OVER (PARTITION BY b.side, b.kind ORDER BY b.threads) AS one_thread_ms
    FROM bench_stats b JOIN singles s USING (side)
    WHERE b.kind IN ('one_to_100', 'matrix', 'points')
)
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s | %s |',
              to_char(edges, 'FM9,999,999'),
              CASE kind WHEN 'one_to_100' THEN '1 source -> 100 targets (paths)'
                        WHEN 'matrix' THEN 'cost matrix, 10 vertices'
                        ELSE '10 x 10 points (paths)' END,
              threads, round(median_ms::numeric, 1), single, round(single_ms::numeric, 1),
              round((median_ms / single_ms)::numeric, 2), target,
              CASE WHEN kind = 'one_to_100' THEN '' ELSE round((one_thread_ms / median_ms)::numeric, 2)::text END)
FROM batches
ORDER BY side, array_position(ARRAY['one_to_100', 'matrix', 'points'], kind), threads;

\echo ''
CREATE TEMP VIEW batch_peak AS
SELECT side, probe, percentile_disc(0.5) WITHIN GROUP (ORDER BY bytes) AS bytes
FROM bench_memory GROUP BY side, probe;
SELECT format('Peak memory of fresh backends on the %s-edge grid (medians): cost matrix %s MiB on 1 thread,'
              ' %s MiB on 8 threads (%s MiB per added thread); points %s MiB on 1 thread, %s MiB on 8'
              ' threads (%s MiB per added thread: each thread of the edge form holds a graph of its own).',
              to_char(n.edges, 'FM9,999,999'),
              round(m1.bytes / 1048576.0, 1), round(m8.bytes / 1048576.0, 1),
              round((m8.bytes - m1.bytes) / 7 / 1048576.0, 1),
              round(p1.bytes / 1048576.0, 1), round(p8.bytes / 1048576.0, 1),
              round((p8.bytes - p1.bytes) / 7 / 1048576.0, 1))
FROM bench_network n
JOIN batch_peak m1 ON m1.side = n.side AND m1.probe = 'matrix_1'
JOIN batch_peak m8 ON m8.side = n.side AND m8.probe = 'matrix_8'
JOIN batch_peak p1 ON p1.side = n.side AND p1.probe = 'points_1'
JOIN batch_peak p8 ON p8.side = n.side AND p8.probe = 'points_8';
