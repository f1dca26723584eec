-- Prints the Markdown table of the fresh backends' peak memory (medians of
-- the probes); run with psql -At.

\ir report_format.sql

CREATE TEMP VIEW peak AS
SELECT side, probe, percentile_disc(0.5) WITHIN GROUP (ORDER BY bytes) AS bytes
FROM bench_memory
GROUP BY side, probe;

\echo '| edges | fresh backend (MiB) | after read floor (MiB) | after vertex call (MiB) | call - floor (MiB) | call - floor (B/edge) |'
\echo '|------:|-------:|-------:|-------:|-------:|-------:|'
SELECT format('| %s | %s | %s | %s | %s | %s |',
              to_char(n.edges, 'FM999,999,999'), pg_temp.mib(fresh.bytes),
              pg_temp.mib(floor.bytes), pg_temp.mib(call.bytes),
              pg_temp.mib(call.bytes - floor.bytes),
              round(((call.bytes - floor.bytes)::float8 / n.edges)::numeric, 1))
FROM bench_network n
JOIN peak floor ON floor.side = n.side AND floor.probe = 'read_floor'
JOIN peak call ON call.side = n.side AND call.probe = 'call'
CROSS JOIN (SELECT bytes FROM peak WHERE probe = 'fresh') fresh
ORDER BY n.edges;

\echo ''
SELECT format('Loading the module into a fresh backend that then runs the read floor of the'
              ' %s-edge grid raises its peak by %s MiB, a'
              ' part of every call''s figure that does not grow with the network.',
              to_char(n.edges, 'FM999,999,999'), pg_temp.mib(library.bytes - floor.bytes))
FROM peak library
JOIN peak floor ON floor.side = library.side AND floor.probe = 'read_floor'
JOIN bench_network n ON n.side = library.side
WHERE library.probe = 'library';
