-- The country benchmark's Markdown tables; run with psql -At -v
-- reference=<smallest side> -v cache=<raised memory_cache>.

\ir report_format.sql

CREATE FUNCTION pg_temp.fixed(value float8, places int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT round(value::numeric, places)::text
$$;

CREATE TEMP VIEW warm AS
SELECT w.*, w.ms * 1e6 / w.edges AS ns_per_edge,
       coalesce(w.cache, 'default') AS cache_label
FROM country_warm w;

CREATE TEMP VIEW reference AS
SELECT kind, cache_label, ns_per_edge FROM warm WHERE side = :reference;

\echo '## Warm calls'
\echo ''
\echo '| edges | call | memory_cache | median (ms) | min - max (ms) | runs | ns per edge | per edge vs the 1M grid |'
\echo '|------:|------|--------------|------------:|---------------:|-----:|------------:|------------------------:|'
SELECT format('| %s | %s | %s | %s | %s - %s | %s | %s | %s |',
              to_char(w.edges, 'FM999,999,999'), w.kind, w.cache_label, round(w.ms::numeric),
              round(w.min_ms::numeric), round(w.max_ms::numeric), w.runs,
              round(w.ns_per_edge::numeric), pg_temp.fixed(w.ns_per_edge / r.ns_per_edge, 2))
FROM warm w
JOIN reference r USING (kind, cache_label)
ORDER BY w.edges, w.kind DESC, w.cache_label;

\echo ''
\echo '## Fresh backends'
\echo ''
\echo '| edges | statement | cold (ms) | cold / warm (default cache) | cold / warm (raised cache) | peak (MiB) | peak above read floor (B/edge) | idle after - before (MiB) |'
\echo '|------:|-----------|----------:|----------------------------:|---------------------------:|-----------:|-------------------------------:|--------------------------:|'
SELECT format('| %s | %s | %s | %s | %s | %s | %s | %s |',
              to_char(n.edges, 'FM999,999,999'), c.kind, round(c.ms::numeric),
              coalesce(pg_temp.fixed(c.ms / d.ms, 2), ''), coalesce(pg_temp.fixed(c.ms / r.ms, 2), ''),
              pg_temp.mib(c.peak),
              CASE WHEN c.kind = 'edge_floor' THEN '' ELSE pg_temp.fixed((c.peak - f.peak) / n.edges, 1) END,
              pg_temp.mib(c.rss_after - c.rss_before))
FROM country_cold c
JOIN bench_network n USING (side)
JOIN country_cold f ON f.side = c.side AND f.kind = 'edge_floor'
LEFT JOIN warm d ON d.side = c.side AND d.kind = c.kind AND d.cache IS NULL
LEFT JOIN warm r ON r.side = c.side AND r.kind = c.kind AND r.cache = :'cache'
ORDER BY n.edges, c.kind;

\echo ''
\echo '## Against the targets (largest grid, plain calls)'
\echo ''
\echo '| figure | default memory_cache | raised memory_cache | target |'
\echo '|--------|---------------------:|--------------------:|-------:|'
WITH largest AS (SELECT max(side) AS side FROM bench_network),
     w AS (SELECT w.* FROM warm w, largest l WHERE w.side = l.side AND w.kind = 'plain'),
     c AS (SELECT c.*, n.edges FROM country_cold c JOIN bench_network n USING (side), largest l
           WHERE c.side = l.side AND c.kind IN ('plain', 'edge_floor'))
SELECT format('| warm ns per edge against the 1M grid''s | %s | %s | at most 1.2 |',
              pg_temp.fixed((SELECT w.ns_per_edge / r.ns_per_edge FROM w JOIN reference r USING (kind, cache_label)
                             WHERE w.cache IS NULL), 2),
              pg_temp.fixed((SELECT w.ns_per_edge / r.ns_per_edge FROM w JOIN reference r USING (kind, cache_label)
                             WHERE w.cache IS NOT NULL), 2))
UNION ALL
SELECT format('| cold / warm | %s | %s | at most 1.3 |',
              pg_temp.fixed((SELECT p.ms FROM c p WHERE p.kind = 'plain') / (SELECT ms FROM w WHERE cache IS NULL), 2),
              pg_temp.fixed((SELECT p.ms FROM c p WHERE p.kind = 'plain') / (SELECT ms FROM w WHERE cache IS NOT NULL), 2))
UNION ALL
SELECT format('| peak above the read floor (B/edge) | %s | | at most 120 |',
              pg_temp.fixed(((SELECT peak FROM c WHERE kind = 'plain') - (SELECT peak FROM c WHERE kind = 'edge_floor'))
                            / (SELECT edges FROM c WHERE kind = 'plain'), 1));
