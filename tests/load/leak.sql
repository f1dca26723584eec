--
-- Backend memory (VmRSS) before and after :calls calls made one after the
-- other in one session, after :warmup calls that let caches settle: calls
-- read to the end, calls stopped after their first row (LIMIT 1), calls
-- that fail, and batch calls on four threads (both ways of reading; the
-- first statement sets the threads).  Each kind runs in a session of its own on the small
-- network in schema leak, cycling through its prepared calls.  Prints one
-- line "leak <kind> <before kB> <after kB>" per kind.
--
\ir ../sql/backend_rss.sql

-- Batch calls: 2 x 2 vertex paths read to the end or stopped after one
-- row, a 3-vertex cost matrix, and 2 x 1 points stopped after one row, on
-- ids drawn with the fixed hash.  Prepared here like the other calls, so
-- that making the statements costs the measured session nothing.
SET search_path = leak, public;
CREATE TABLE leak_batch_call AS
SELECT i + 1 AS k,
       format(CASE i % 4
                  WHEN 0 THEN 'SELECT count(*) FROM turn_restrict_shortest_path_vertex(%1$L, ARRAY[%3$s, %4$s], ARRAY[%5$s, %6$s], true, true, %2$L)'
                  WHEN 1 THEN 'SELECT turn_restrict_shortest_path_vertex(%1$L, ARRAY[%3$s, %4$s], ARRAY[%5$s, %6$s], true, true, %2$L) LIMIT 1'
                  WHEN 2 THEN 'SELECT count(*) FROM turn_restrict_cost_matrix(%1$L, ARRAY[%3$s, %4$s, %5$s], true, true, %2$L)'
                  ELSE 'SELECT turn_restrict_shortest_path_edge(%1$L, ARRAY[%7$s, %8$s], NULL, ARRAY[%9$s], NULL, true, true, %2$L) LIMIT 1'
              END,
              'SELECT id, source, target, cost, reverse_cost FROM leak.grid_edge',
              'SELECT target_id, via_path, to_cost FROM leak.grid_turn',
              grid_vertex_at(mix(i, 31) % side, mix(i, 32) % side),
              grid_vertex_at(mix(i, 33) % side, mix(i, 34) % side),
              grid_vertex_at(mix(i, 35) % side, mix(i, 36) % side),
              grid_vertex_at(mix(i, 37) % side, mix(i, 38) % side),
              1 + mix(i, 39) % (2 * side * (side - 1)),
              1 + mix(i, 40) % (2 * side * (side - 1)),
              1 + mix(i, 41) % (2 * side * (side - 1))) AS statement
FROM grid_size, generate_series(0, 399) i;
RESET search_path;

-- The statements for n calls of one kind.  A set-returning function in
-- the select list stops when LIMIT has its row; in FROM it would run to
-- the end first.
CREATE FUNCTION leak_statements(kind text, n int4) RETURNS SETOF text
LANGUAGE sql AS $$
    SELECT 'SET velmora_trsp.max_threads = 4' WHERE kind = 'batch'
    UNION ALL
    (SELECT b.statement
     FROM generate_series(0, n - 1) i
     JOIN leak.leak_batch_call b ON b.k = 1 + i % 400
     WHERE kind = 'batch'
     ORDER BY i)
    UNION ALL
    (SELECT format(CASE kind WHEN 'limit' THEN 'SELECT %s LIMIT 1' ELSE 'SELECT count(*) FROM %s' END,
                   r.call)
     FROM generate_series(0, n - 1) i
     JOIN leak.load_request r
       ON r.valid = (kind <> 'failing')
      AND r.k = 1 + i % (SELECT count(*) FROM leak.load_request WHERE valid = (kind <> 'failing'))
     WHERE kind <> 'batch'
     ORDER BY i)
$$;

\set kind full
\ir leak_session.sql
\set kind limit
\ir leak_session.sql
\set kind batch
\ir leak_session.sql
\set kind failing
\set ON_ERROR_STOP off
\ir leak_session.sql
