--
-- Interrupts reach a request while it searches.
--
-- Turns that each earn 100 make the triangle 1-2-3 ever cheaper to go
-- round, so the search for vertex 9 never ends by itself.
CREATE TABLE triangle (id int4, source int4, target int4, cost float8);
INSERT INTO triangle VALUES (1, 1, 2, 1), (2, 2, 3, 1), (3, 3, 1, 1), (4, 1, 9, 1);
CREATE TABLE triangle_rules (target_id int4, via_path text, to_cost float8);
INSERT INTO triangle_rules VALUES (2, '1', -100), (3, '2', -100), (1, '3', -100);

-- A statement timeout ends it with the server's own error, and the session
-- goes on.
SET statement_timeout = '300ms';
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM triangle', 1, 9, true, false,
    'SELECT * FROM triangle_rules');
RESET statement_timeout;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);

-- A cancel from another session does too.
CREATE EXTENSION dblink;
SELECT dblink_connect('worker', format('host=%s port=%s dbname=%s user=%s',
    current_setting('unix_socket_directories'), current_setting('port'),
    current_database(), current_user));
SELECT pid AS worker_pid FROM dblink('worker', 'SELECT pg_backend_pid()') AS w(pid int) \gset
SELECT dblink_send_query('worker', $$SELECT count(*) FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM triangle', 1, 9, true, false, 'SELECT * FROM triangle_rules')$$);
SELECT pg_sleep(0.2);
SELECT pg_cancel_backend(:worker_pid);
SELECT * FROM dblink_get_result('worker') AS r(rows bigint);
-- (This collects the end of the cancelled query.)
SELECT * FROM dblink_get_result('worker') AS r(rows bigint);

-- Interrupts that do not end a statement (here requests to log the memory
-- contexts, which stop the engine as any interrupt does) make the request
-- start its search again instead of failing.  A chain of 200000 edges
-- keeps the engine busy for a while.
CREATE FUNCTION nudge(pid int, times int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    FOR i IN 1 .. times LOOP
        PERFORM pg_log_backend_memory_contexts(pid);
        PERFORM pg_sleep(0.005);
    END LOOP;
END $$;
CREATE TABLE line AS
    SELECT i AS id, i - 1 AS source, i AS target, 1::float8 AS cost FROM generate_series(1, 200000) i;
SELECT dblink_send_query('worker', $$SELECT count(*), sum(cost) FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM line', 0, 200000, true, false)$$);
SELECT nudge(:worker_pid, 100);
SELECT * FROM dblink_get_result('worker') AS r(rows bigint, total float8);
SELECT dblink_disconnect('worker');
