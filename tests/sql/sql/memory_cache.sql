--
-- velmora_trsp.memory_cache: the engine's large blocks kept between
-- requests; requests that reuse them answer as requests that do not.
--
-- A 400 x 400 grid with restrictions: its arrays are blocks the cache keeps.
CREATE TABLE cache_grid AS
    SELECT row_number() OVER (ORDER BY md5(source::text || '-' || target))::int4 AS id, source, target,
           1 + (source % 7)::float8 AS cost, 1.5::float8 AS reverse_cost
    FROM (SELECT r * 400 + c AS source, r * 400 + c + 1 AS target FROM generate_series(0, 399) r, generate_series(0, 398) c
          UNION ALL
          SELECT r * 400 + c, (r + 1) * 400 + c FROM generate_series(0, 398) r, generate_series(0, 399) c) AS pairs
    ORDER BY md5(source::text || target::text);
CREATE TABLE cache_rules AS
    SELECT g.id AS target_id, (g.id - 1)::text AS via_path, 3::float8 AS to_cost
    FROM cache_grid g WHERE g.id % 5 = 0;
CREATE FUNCTION cache_route() RETURNS text[] LANGUAGE sql AS $$
    SELECT array_agg(r::text) FROM turn_restrict_shortest_path_vertex('SELECT * FROM cache_grid', 0, 159999,
        true, true, 'SELECT * FROM cache_rules') AS r $$;
CREATE FUNCTION cache_matrix() RETURNS text[] LANGUAGE sql AS $$
    SELECT array_agg(m::text) FROM turn_restrict_cost_matrix('SELECT * FROM cache_grid', ARRAY[0, 399, 159600, 159999],
        true, true, 'SELECT * FROM cache_rules') AS m $$;

SET velmora_trsp.memory_cache = 0;
CREATE TABLE uncached AS SELECT cache_route() AS route, cache_matrix() AS matrix;
SELECT name, setting, unit, context, boot_val FROM pg_settings WHERE name = 'velmora_trsp.memory_cache';
SET velmora_trsp.memory_cache = '1GB';
SHOW velmora_trsp.memory_cache;
SET velmora_trsp.memory_cache = -1;
RESET velmora_trsp.memory_cache;
SET velmora_trsp.memory_cache = '1GB';
SET velmora_trsp.max_threads = 4;
SELECT round, cache_route() = u.route AS same_route, cache_matrix() = u.matrix AS same_matrix,
       array_length(u.route, 1) AS rows
FROM generate_series(1, 3) AS round, uncached AS u;
-- A reused block counts against the request's limit as a fresh one does.
SET velmora_trsp.max_memory = '1MB';
\set VERBOSITY terse
SELECT cache_route();
\set VERBOSITY default
RESET velmora_trsp.max_memory;
RESET velmora_trsp.max_threads;
-- Lowered, the bound frees what is above it; the next requests still agree.
SET velmora_trsp.memory_cache = '4MB';
SELECT cache_route() = u.route AS same_route FROM uncached AS u;
RESET velmora_trsp.memory_cache;
DROP TABLE uncached, cache_grid, cache_rules;
DROP FUNCTION cache_route(), cache_matrix();
