--
-- Interrupts reach a batch while its searches run on several threads.
--
-- A triangle 1-2-3 whose turns each earn 100, so that going round is ever
-- cheaper, with 40 spokes leading into it: every search of the 40 x 40
-- matrix below goes round for ever.
CREATE TABLE trap (id int4, source int4, target int4, cost float8);
INSERT INTO trap VALUES (1, 1, 2, 1), (2, 2, 3, 1), (3, 3, 1, 1);
INSERT INTO trap SELECT v, v, 1, 1 FROM generate_series(10, 49) v;
CREATE TABLE trap_rules (target_id int4, via_path text, to_cost float8);
INSERT INTO trap_rules VALUES (2, '1', -100), (3, '2', -100), (1, '3', -100);
CREATE FUNCTION trap_matrix() RETURNS bigint
LANGUAGE sql AS $$
    SELECT count(*) FROM turn_restrict_cost_matrix('SELECT * FROM trap',
        ARRAY(SELECT generate_series(10, 49)), true, false, 'SELECT * FROM trap_rules')
$$;
SET velmora_trsp.max_threads = 4;

-- A statement timeout ends it promptly with the server's own error.
SELECT clock_timestamp() AS started \gset
SET statement_timeout = '300ms';
SELECT trap_matrix();
RESET statement_timeout;
SELECT clock_timestamp() - :'started' < interval '3 s' AS ended_promptly;
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 6], true, true);

-- So does a cancel from another session.
CREATE EXTENSION IF NOT EXISTS dblink;
SELECT dblink_connect('canceller', format('host=%s port=%s dbname=%s user=%s',
    current_setting('unix_socket_directories'), current_setting('port'),
    current_database(), current_user));
SELECT pid AS worker_pid FROM dblink('canceller', 'SELECT pg_backend_pid()') AS w(pid int) \gset
SELECT dblink_exec('canceller', 'SET velmora_trsp.max_threads = 4');
SELECT dblink_send_query('canceller', 'SELECT trap_matrix()');
SELECT pg_sleep(0.2);
SELECT clock_timestamp() AS started \gset
SELECT pg_cancel_backend(:worker_pid);
SELECT * FROM dblink_get_result('canceller') AS r(rows bigint);
-- (This collects the end of the cancelled query.)
SELECT * FROM dblink_get_result('canceller') AS r(rows bigint);
SELECT clock_timestamp() - :'started' < interval '3 s' AS ended_promptly;
-- The session goes on.
SELECT * FROM dblink('canceller', $$SELECT count(*) FROM turn_restrict_cost_matrix('SELECT * FROM net',
    ARRAY[1, 2, 3, 4, 5, 6], true, true)$$) AS r(rows bigint);
SELECT dblink_disconnect('canceller');
RESET velmora_trsp.max_threads;
