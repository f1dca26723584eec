--
-- On the load network a statement timeout or a cancel from another
-- session ends a request while it reads the edge query and while it
-- searches, with the server's own error, promptly, and the session then
-- goes on to answer right.
--

-- Every step onto an edge of the first three grid rows earns 100, so
-- going round a square there gets ever cheaper and the search never ends.
CREATE TABLE endless_turn AS
    SELECT id AS target_id, NULL::text AS via_path, -100::float8 AS to_cost
    FROM grid_edge, grid_size WHERE source <= 3 * side;
SELECT side * side AS far_corner, 2 * side * (side - 1) AS last_edge FROM grid_size \gset

-- The first valid calls of the load, answered as they were beforehand.
CREATE FUNCTION still_answers() RETURNS bool
LANGUAGE sql AS $$
    SELECT bool_and((path_answer(call)).total IS NOT DISTINCT FROM expected_total)
    FROM load_request WHERE valid AND k <= 3
$$;

-- A statement timeout, while the edge query is read (one millisecond a
-- row would take 100 s; twenty million rows take seconds) and while the
-- endless search runs.
SET statement_timeout = '300ms';
SELECT clock_timestamp() AS started \gset
SELECT count(*) FROM turn_restrict_shortest_path_vertex(
    'SELECT *, pg_sleep(0.001) FROM grid_edge', 1, 2, true, true);
SELECT clock_timestamp() - :'started' < interval '3 s' AS prompt;
SELECT clock_timestamp() AS started \gset
SELECT count(*) FROM turn_restrict_shortest_path_vertex(
    'SELECT e.* FROM grid_edge e, generate_series(1, 200)', 1, 2, true, true);
SELECT clock_timestamp() - :'started' < interval '3 s' AS prompt;
SET statement_timeout = '1s';
SELECT clock_timestamp() AS started \gset
SELECT count(*) FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM grid_edge', 1, :far_corner, true, true, 'SELECT * FROM endless_turn');
SELECT clock_timestamp() - :'started' < interval '4 s' AS prompt;
RESET statement_timeout;
SELECT still_answers();

-- pg_cancel_backend from this session, on a call running in another one
-- once it has reached the given stage.  Reports the error that call ended
-- with, whether it ended within a few seconds, and whether that session
-- then still answers right.
CREATE EXTENSION dblink;
SELECT dblink_connect('worker', format('host=%s port=%s dbname=%s user=%s',
    current_setting('unix_socket_directories'), current_setting('port'),
    current_database(), current_user));
CREATE FUNCTION cancelled_call(call text, stage text,
                               OUT error text, OUT prompt bool, OUT answers bool)
LANGUAGE plpgsql AS $$
DECLARE
    worker int4;
    reached bool := false;
    cancelled timestamptz;
BEGIN
    SELECT pid INTO worker FROM dblink('worker', 'SELECT pg_backend_pid()') AS w(pid int4);
    PERFORM dblink_send_query('worker', format('SELECT count(*) FROM %s', call));
    -- Reading: the worker sleeps in the edge query.  Searching: it has run
    -- for longer than reading the whole network takes.  A cancel that
    -- came before the call started would be lost.
    FOR i IN 1 .. 600 LOOP
        -- Activity is otherwise read once per transaction.
        PERFORM pg_stat_clear_snapshot();
        SELECT count(*) > 0 INTO reached FROM pg_stat_activity
        WHERE pid = worker AND state = 'active'
          AND CASE stage WHEN 'reading' THEN wait_event = 'PgSleep'
                         ELSE clock_timestamp() - query_start > interval '1 s' END;
        EXIT WHEN reached;
        PERFORM pg_sleep(0.05);
    END LOOP;
    PERFORM pg_cancel_backend(worker);
    cancelled := clock_timestamp();
    BEGIN
        PERFORM * FROM dblink_get_result('worker') AS r(n bigint);
        error := 'none';
    EXCEPTION WHEN query_canceled OR OTHERS THEN
        error := SQLERRM;
    END;
    prompt := clock_timestamp() - cancelled < interval '3 s';
    PERFORM * FROM dblink_get_result('worker') AS r(n bigint);
    SELECT a INTO answers FROM dblink('worker', 'SELECT still_answers()') AS w(a bool);
    IF NOT reached THEN
        error := stage || ' never seen; ' || error;
    END IF;
END $$;
SELECT stage, c.*
FROM (VALUES
    ('reading', format('turn_restrict_shortest_path_vertex(%L, 1, 2, true, true)',
                       'SELECT *, pg_sleep(0.001) FROM grid_edge')),
    ('searching', format('turn_restrict_shortest_path_vertex(%L, 1, %s, true, true, %L)',
                         'SELECT * FROM grid_edge', :far_corner, 'SELECT * FROM endless_turn')),
    ('searching', format('turn_restrict_shortest_path_edge(%L, 1, 0.5, %s, 0.5, true, true, %L)',
                         'SELECT * FROM grid_edge', :last_edge, 'SELECT * FROM endless_turn'))
) AS cases(stage, call),
LATERAL cancelled_call(call, stage) AS c;
SELECT dblink_disconnect('worker');
DROP TABLE endless_turn;
