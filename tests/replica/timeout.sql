--
-- On the standby: statement_timeout ends a call while it reads the edge
-- query (one millisecond a row would take half a minute) and while it
-- searches without end, promptly, and the session then answers as the
-- primary did.  Run without ON_ERROR_STOP: each timed-out call prints the
-- server's cancel error, and one "check|passed" line follows it.
--
SET statement_timeout = '300ms';
SELECT clock_timestamp() AS started \gset
SELECT count(*) FROM turn_restrict_shortest_path_vertex(
    'SELECT *, pg_sleep(0.001) FROM grid_edge', 1, 2, true, true);
SELECT 'timeout while reading: over within 3 s', clock_timestamp() - :'started' < interval '3 s';

SET statement_timeout = '1s';
SELECT side * side AS far_corner FROM grid_size \gset
SELECT clock_timestamp() AS started \gset
SELECT count(*) FROM turn_restrict_shortest_path_vertex(
    'SELECT * FROM grid_edge', 1, :far_corner, true, true, 'SELECT * FROM endless_turn');
SELECT 'timeout while searching: over within 4 s', clock_timestamp() - :'started' < interval '4 s';

RESET statement_timeout;
SELECT 'the session then answers as on the primary', bool_and(replica_outcome(r) = 'same')
FROM load_request r WHERE valid AND k <= 5;
