--
-- velmora_trsp.max_memory bounds the engine memory of one request.
--
SET statement_timeout = '60s';

-- An endless search: every turn round the triangle 1-2-3 earns 100, and
-- each lap improves the way onto edge 4 again, so the queue only grows.
-- The limit ends it instead of the machine running out.
CREATE TABLE ring (id int4, source int4, target int4, cost float8);
INSERT INTO ring VALUES (1, 1, 2, 1), (2, 2, 3, 1), (3, 3, 1, 1), (4, 1, 9, 1);
CREATE TABLE ring_rules (target_id int4, via_path text, to_cost float8);
INSERT INTO ring_rules VALUES (2, '1', -100), (3, '2', -100), (1, '3', -100);

-- Set before the module is loaded (as ALTER ROLE / ALTER DATABASE settings
-- are), the value waits and then applies.
SET velmora_trsp.max_memory = '100kB';
SELECT outcome('SELECT * FROM turn_restrict_shortest_path_vertex(''SELECT * FROM ring'', 1, 9, true, false,
    ''SELECT * FROM ring_rules'')');
SELECT name, setting, unit, context, boot_val FROM pg_settings WHERE name = 'velmora_trsp.max_memory';
RESET velmora_trsp.max_memory;
SHOW velmora_trsp.max_memory;
SET velmora_trsp.max_memory = 10;
SET velmora_trsp.max_memory = 0;
SET velmora_trsp.max_memory = -1;
SHOW velmora_trsp.max_memory;
RESET velmora_trsp.max_memory;

-- The limit error, its numbers masked: SQLSTATE, message, detail, hint,
-- and whether the amount it reports needed is above the limit.
-- A NULL limit_kb keeps the current setting.
CREATE FUNCTION limit_error(query text, limit_kb int DEFAULT NULL)
RETURNS TABLE (state text, message text, detail text, hint text, needed_above_limit boolean)
LANGUAGE plpgsql AS $$
DECLARE
    d text;
BEGIN
    IF limit_kb IS NOT NULL THEN
        PERFORM set_config('velmora_trsp.max_memory', limit_kb || 'kB', true);
    END IF;
    EXECUTE 'SELECT count(*) FROM (' || query || ') AS rows';
    state := 'no error';
    RETURN NEXT;
EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS state = RETURNED_SQLSTATE, message = MESSAGE_TEXT, d = PG_EXCEPTION_DETAIL,
        hint = PG_EXCEPTION_HINT;
    needed_above_limit := substring(d FROM '(\d+) kB')::bigint > substring(message FROM '\((\d+) kB\)')::bigint;
    message := regexp_replace(message, '\d+', 'N', 'g');
    detail := regexp_replace(d, '\d+', 'N', 'g');
    RETURN NEXT;
END $$;

-- Just under and just over the need of a request on a 60 x 60 grid with
-- restrictions: the smallest limit that lets it through is found by
-- bisection, since the engine's own figure is not shown.
CREATE TABLE limit_grid AS
    SELECT row_number() OVER ()::int4 AS id, source, target, 1 + (source % 7)::float8 AS cost,
           1.5::float8 AS reverse_cost
    FROM (SELECT r * 60 + c AS source, r * 60 + c + 1 AS target FROM generate_series(0, 59) r, generate_series(0, 58) c
          UNION ALL
          SELECT r * 60 + c, (r + 1) * 60 + c FROM generate_series(0, 58) r, generate_series(0, 59) c) AS pairs;
CREATE TABLE limit_rules AS
    SELECT g.id AS target_id, (g.id - 1)::text AS via_path, 3::float8 AS to_cost
    FROM limit_grid g WHERE g.id % 5 = 0;
CREATE FUNCTION grid_request() RETURNS text LANGUAGE sql AS $$
    SELECT 'SELECT * FROM turn_restrict_shortest_path_vertex(''SELECT * FROM limit_grid'', 0, 3599, true, true,
            ''SELECT * FROM limit_rules'')' $$;
CREATE FUNCTION grid_fits(limit_kb int) RETURNS boolean LANGUAGE sql AS $$
    SELECT state = 'no error' FROM limit_error(grid_request(), limit_kb) $$;
CREATE FUNCTION smallest_fitting_limit() RETURNS int
LANGUAGE plpgsql AS $$
DECLARE
    lo int := 64;
    hi int := 1048576;
    mid int;
BEGIN
    WHILE lo < hi LOOP
        mid := (lo + hi) / 2;
        IF grid_fits(mid) THEN hi := mid; ELSE lo := mid + 1; END IF;
    END LOOP;
    RETURN lo;
END $$;
SELECT smallest_fitting_limit() AS just_enough \gset
SELECT :just_enough BETWEEN 256 AND 65536 AS plausible_need;
SELECT * FROM limit_error(grid_request(), :just_enough - 1);
-- Just enough gives the rows an unlimited request gives.
CREATE TABLE unlimited_rows AS
    SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM limit_grid', 0, 3599, true, true,
        'SELECT * FROM limit_rules');
SET velmora_trsp.max_memory = :just_enough;
SELECT (SELECT array_agg(r::text) FROM turn_restrict_shortest_path_vertex('SELECT * FROM limit_grid', 0, 3599, true, true,
            'SELECT * FROM limit_rules') AS r)
       = (SELECT array_agg(r::text) FROM unlimited_rows AS r) AS same_rows,
       (SELECT count(*) FROM unlimited_rows) AS rows;
RESET velmora_trsp.max_memory;

-- The endless search ends at the limit.
SELECT * FROM limit_error('SELECT * FROM turn_restrict_shortest_path_vertex(''SELECT * FROM ring'', 1, 9, true, false,
    ''SELECT * FROM ring_rules'')', 16384);
-- The error in full, and the session goes on.
SET velmora_trsp.max_memory = '64kB';
\set VERBOSITY terse
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM ring', 1, 9, true, false, 'SELECT * FROM ring_rules');
\set VERBOSITY default
RESET velmora_trsp.max_memory;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);

-- A batch call is one request under the same limit, whatever its threads.
SELECT state, message, needed_above_limit
FROM limit_error('SELECT * FROM turn_restrict_cost_matrix(''SELECT * FROM limit_grid'', ARRAY[0, 59, 3540, 3599],
    true, true, ''SELECT * FROM limit_rules'')', 256);
SET velmora_trsp.max_threads = 4;
SELECT state, message, needed_above_limit
FROM limit_error('SELECT * FROM turn_restrict_cost_matrix(''SELECT * FROM limit_grid'', ARRAY[0, 59, 3540, 3599],
    true, true, ''SELECT * FROM limit_rules'')', 256);
SELECT count(*) FROM turn_restrict_cost_matrix('SELECT * FROM limit_grid', ARRAY[0, 59, 3540, 3599], true, true,
    'SELECT * FROM limit_rules');
RESET velmora_trsp.max_threads;

-- A role's setting reaches its new sessions.
CREATE ROLE limited_user LOGIN;
GRANT SELECT ON ring, ring_rules TO limited_user;
ALTER ROLE limited_user SET velmora_trsp.max_memory = '1MB';
SELECT dblink_connect('limited', format('host=%s port=%s dbname=%s user=limited_user',
    current_setting('unix_socket_directories'), current_setting('port'), current_database()));
SELECT * FROM dblink('limited', $$SELECT state, message, current_setting('velmora_trsp.max_memory') FROM limit_error('SELECT * FROM turn_restrict_shortest_path_vertex(''SELECT * FROM ring'', 1, 9, true, false, ''SELECT * FROM ring_rules'')', NULL)$$)
    AS r(state text, message text, setting text);
SELECT dblink_disconnect('limited');
DROP OWNED BY limited_user;
DROP ROLE limited_user;
