-- Prints the tables of RESULTS-prepared.md from the samples of
-- prepared.sql; run with psql -At -v network=NAME.

\ir report_format.sql

CREATE FUNCTION pg_temp.met(ratio float8, target float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN ratio <= target THEN 'yes' ELSE '**no**' END
$$;

CREATE FUNCTION pg_temp.workload(workload text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE workload WHEN 'landmarks' THEN 'calls on the network, landmarks on'
                         WHEN 'plain' THEN 'calls on the network, landmarks off'
                         ELSE 'reading calls (the contrast)' END
$$;

CREATE TEMP VIEW medians AS
SELECT max(median_ms) FILTER (WHERE kind = 'reading_corner') AS reading,
       max(median_ms) FILTER (WHERE kind = 'plain_corner') AS plain,
       max(median_ms) FILTER (WHERE kind = 'landmark_corner') AS landmark,
       max(median_ms) FILTER (WHERE kind = 'matrix') AS matrix,
       max(median_ms) FILTER (WHERE kind = 'prepare') AS prepare
FROM prep_stats;

CREATE TEMP VIEW pairs AS
SELECT count(*) AS pairs,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY landmarks_ms / plain_ms) AS ratio,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY landmarks_ms) AS landmarks_ms,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY plain_ms) AS plain_ms,
       min(landmarks_ms / plain_ms) AS lowest, max(landmarks_ms / plain_ms) AS highest
FROM prep_pair_stats;

CREATE TEMP VIEW network AS
SELECT * FROM prepared_networks WHERE name = :'network';

-- Each workload's memory against the idle sessions': growth per session
-- as a share of one copy of the network.
CREATE TEMP VIEW memory AS
SELECT w.workload, w.memory_cache, w.sessions, w.private_bytes, w.mapping_bytes, w.page_cache,
       (w.private_bytes + w.page_cache - i.private_bytes - i.page_cache)::float8 / w.sessions AS growth,
       n.bytes AS network_bytes
FROM prep_memory w
JOIN prep_memory i ON i.workload = 'idle'
CROSS JOIN network n
WHERE w.workload <> 'idle';

\echo '| figure | measured | reference (same run) | ratio | target | met |'
\echo '|--------|---------:|----------------------|------:|-------:|:---:|'
SELECT format('| 1. vertex call corner to corner on the prepared network, landmarks off | %s ms | reading call %s ms | %sx | at most 0.6x | %s |',
              pg_temp.ms(plain), pg_temp.ms(reading), round((plain / reading)::numeric, 3),
              pg_temp.met(plain / reading, 0.6))
FROM medians;
SELECT format('| 2. %s random pairs, landmarks on (median of the per-pair medians) | %s ms | landmarks off %s ms | %sx (median of the per-pair ratios) | at most 0.05x (moonshot 0.01x) | %s |',
              pairs, pg_temp.ms(landmarks_ms), pg_temp.ms(plain_ms), round(ratio::numeric, 4),
              pg_temp.met(ratio, 0.05) || CASE WHEN ratio <= 0.01 THEN ', moonshot too' ELSE '' END)
FROM pairs;
SELECT format('| 3. %s on the prepared network | %s ms | reading call %s ms | %s reading calls | at most 20 | %s |',
              (SELECT substr(label, 11) FROM prep_query WHERE kind = 'matrix'),
              pg_temp.ms(matrix), pg_temp.ms(reading), round((matrix / reading)::numeric, 2),
              pg_temp.met(matrix / reading, 20))
FROM medians;
SELECT format('| 4. preparing (turn_restrict_prepare_network, %s landmarks), %s bytes per edge | %s ms | reading call %s ms | %s reading calls | at most 30 | %s |',
              n.landmarks, n.bytes_per_edge, pg_temp.ms(prepare), pg_temp.ms(reading),
              round((prepare / reading)::numeric, 2), pg_temp.met(prepare / reading, 30))
FROM medians CROSS JOIN network n;
SELECT format('| 5. memory per session, %s sessions making %s, memory_cache %s | %s MiB | one copy of the network %s MiB | %s%% of one copy | at most 10%% | %s |',
              sessions,
              pg_temp.workload(workload),
              memory_cache, pg_temp.mib(growth), pg_temp.mib(network_bytes),
              round((100 * growth / network_bytes)::numeric, 1),
              CASE WHEN workload = 'reading' THEN '(contrast)' ELSE pg_temp.met(growth / network_bytes, 0.1) END)
FROM memory
ORDER BY array_position(ARRAY['landmarks', 'plain', 'reading'], workload), memory_cache DESC;

\echo ''
\echo '## Times'
\echo ''
\echo '| statement | median (ms) | min - max (ms) | runs | result |'
\echo '|-----------|------------:|---------------:|-----:|-------:|'
SELECT format('| %s | %s | %s - %s | %s | %s%s |', label, pg_temp.ms(median_ms),
              pg_temp.ms(min_ms), pg_temp.ms(max_ms), repetitions, result,
              CASE WHEN stable THEN '' ELSE ' (varied!)' END)
FROM prep_stats
ORDER BY id;
SELECT format('| %s random pairs, each a call, landmarks %s: median of the per-pair medians | %s | %s - %s (per-pair medians) | %s per pair | |',
              count(*), mode, pg_temp.ms(percentile_cont(0.5) WITHIN GROUP (ORDER BY ms)),
              pg_temp.ms(min(ms)), pg_temp.ms(max(ms)),
              (SELECT count(*) / count(DISTINCT pair_id) / 2 FROM prep_pair_sample WHERE round >= 1))
FROM prep_pair_stats,
     LATERAL (VALUES ('on', landmarks_ms), ('off', plain_ms)) AS m(mode, ms)
GROUP BY mode
ORDER BY mode DESC;
\echo ''
SELECT format('Per-pair ratio landmarks on / off: median %s, lowest %s, highest %s; every pair''s total'
              ' was the same in all runs of both modes.',
              round(ratio::numeric, 4), round(lowest::numeric, 4), round(highest::numeric, 4))
FROM pairs;

\echo ''
\echo '## The prepared network'
\echo ''
\echo '| edges | vertices | restrictions | exact via chains | landmarks | bytes | bytes per edge |'
\echo '|------:|---------:|-------------:|:----------------:|----------:|------:|---------------:|'
SELECT format('| %s | %s | %s | %s | %s | %s (%s MiB) | %s |',
              to_char(edges, 'FM999,999,999'), to_char(vertices, 'FM999,999,999'),
              to_char(restrictions, 'FM999,999,999'), CASE WHEN exact_via_chains THEN 'on' ELSE 'off' END,
              landmarks,
              to_char(bytes, 'FM999,999,999,999'), pg_temp.mib(bytes), bytes_per_edge)
FROM network;

\echo ''
\echo '## Memory of the sessions'
\echo ''
\echo '| sessions made | memory_cache | backends private (MiB) | network pages mapped privately (MiB, not counted) | network file in page cache (MiB) | growth per session (MiB) | share of one copy |'
\echo '|---------------|-------------:|-----------------------:|--------------------------------------------------:|---------------------------------:|-------------------------:|------------------:|'
SELECT format('| no call (the baseline) | %s | %s | %s | %s | | |', memory_cache,
              pg_temp.mib(private_bytes), pg_temp.mib(mapping_bytes), pg_temp.mib(page_cache))
FROM prep_memory WHERE workload = 'idle';
SELECT format('| %s | %s | %s | %s | %s | %s | %s%% |',
              pg_temp.workload(workload),
              memory_cache, pg_temp.mib(private_bytes), pg_temp.mib(mapping_bytes),
              pg_temp.mib(page_cache), pg_temp.mib(growth),
              round((100 * growth / network_bytes)::numeric, 1))
FROM memory
ORDER BY array_position(ARRAY['landmarks', 'plain', 'reading'], workload), memory_cache DESC;
