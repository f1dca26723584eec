--
-- Backend memory (VmRSS) before and after :calls calls made one after the
-- other in one session, after :warmup calls that let caches settle: calls
-- read to the end, calls stopped after their first row (LIMIT 1), and
-- calls that fail.  Each kind runs in a session of its own on the small
-- network in schema leak, cycling through its prepared calls.  Prints one
-- line "leak <kind> <before kB> <after kB>" per kind.
--
CREATE FUNCTION backend_rss_kb() RETURNS int8
LANGUAGE sql AS $$
    SELECT substring(pg_read_file('/proc/self/status') FROM 'VmRSS:\s+(\d+)')::int8
$$;

-- The statements for n calls of one kind.  A set-returning function in
-- the select list stops when LIMIT has its row; in FROM it would run to
-- the end first.
CREATE FUNCTION leak_statements(kind text, n int4) RETURNS SETOF text
LANGUAGE sql AS $$
    SELECT format(CASE kind WHEN 'limit' THEN 'SELECT %s LIMIT 1' ELSE 'SELECT count(*) FROM %s' END,
                  r.call)
    FROM generate_series(0, n - 1) i
    JOIN leak.load_request r
      ON r.valid = (kind <> 'failing')
     AND r.k = 1 + i % (SELECT count(*) FROM leak.load_request WHERE valid = (kind <> 'failing'))
    ORDER BY i
$$;

\set kind full
\ir leak_session.sql
\set kind limit
\ir leak_session.sql
\set kind failing
\set ON_ERROR_STOP off
\ir leak_session.sql
