-- Prints the Markdown table of the exact via-chain statements: times off
-- and on (medians of the interleaved rounds) and the peak memory above the
-- read floor of fresh backends; run with psql -At.

CREATE TEMP VIEW chain_times AS
SELECT side, edges,
       max(median_ms) FILTER (WHERE kind = 'vertex_corner') AS own_off,
       max(median_ms) FILTER (WHERE label = 'vertex corners, own restrictions, exact on') AS own_on,
       max(median_ms) FILTER (WHERE label = 'vertex corners, long chains, exact off') AS long_off,
       max(median_ms) FILTER (WHERE label = 'vertex corners, long chains, exact on') AS long_on,
       max(median_ms) FILTER (WHERE label = 'edge corners, long chains, exact off') AS long_edge_off,
       max(median_ms) FILTER (WHERE label = 'edge corners, long chains, exact on') AS long_edge_on
FROM bench_stats
GROUP BY side, edges;

CREATE TEMP VIEW chain_memory AS
SELECT side, probe, percentile_disc(0.5) WITHIN GROUP (ORDER BY bytes) AS bytes
FROM bench_memory
GROUP BY side, probe;

CREATE FUNCTION pg_temp.above_floor(side int, probe text) RETURNS float8
LANGUAGE sql STABLE AS $$
    SELECT (c.bytes - f.bytes)::float8
    FROM chain_memory c JOIN chain_memory f ON f.side = c.side AND f.probe = 'read_floor'
    WHERE c.side = above_floor.side AND c.probe = above_floor.probe
$$;

CREATE FUNCTION pg_temp.f2(value float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(round(value::numeric, 2)::text, '-')
$$;

CREATE FUNCTION pg_temp.ms(value float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(CASE WHEN value >= 100 THEN round(value::numeric, 0)::text
                         ELSE round(value::numeric, 1)::text END, '-')
$$;

CREATE FUNCTION pg_temp.mib(bytes float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(round((bytes / 1048576)::numeric, 1)::text, '-')
$$;

\echo '| edges | restrictions | chains of 2+ via edges | call | off (ms) | on (ms) | on / off | target | peak above floor off / on (MiB) | on / off | target |'
\echo '|------:|-------------:|-----------------------:|------|---------:|--------:|---------:|-------:|--------------------------------:|---------:|-------:|'
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s | %s / %s | %s | %s |',
              to_char(t.edges, 'FM9,999,999'), to_char(r.rules, 'FM9,999,999'), to_char(r.chains, 'FM9,999,999'),
              r.call, pg_temp.ms(r.off_ms), pg_temp.ms(r.on_ms), pg_temp.f2(r.on_ms / r.off_ms), r.time_target,
              pg_temp.mib(pg_temp.above_floor(t.side, r.off_probe)), pg_temp.mib(pg_temp.above_floor(t.side, r.on_probe)),
              pg_temp.f2(pg_temp.above_floor(t.side, r.on_probe) / pg_temp.above_floor(t.side, r.off_probe)),
              CASE WHEN r.off_probe IS NULL THEN '' ELSE '1.1' END)
FROM chain_times t
JOIN bench_chain_network c ON c.side = t.side
CROSS JOIN LATERAL (VALUES
    (1, 'vertex', c.own_rules, c.own_chains, t.own_off, t.own_on, '1.15', 'call', 'call_on'),
    (2, 'vertex', c.long_rules, c.long_chains, t.long_off, t.long_on, '1.5', 'long_off', 'long_on'),
    (3, 'edge', c.long_rules, c.long_chains, t.long_edge_off, t.long_edge_on, '1.5', NULL, NULL))
    AS r(k, call, rules, chains, off_ms, on_ms, time_target, off_probe, on_probe)
ORDER BY t.edges, r.k;
