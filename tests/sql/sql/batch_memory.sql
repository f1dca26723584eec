--
-- Repeated batch calls, read to the end or stopped after one row, on
-- several threads, do not grow the backend.
--
CREATE TABLE batch_chain AS
    SELECT i AS id, i - 1 AS source, i AS target, 1::float8 AS cost, 1::float8 AS reverse_cost
    FROM generate_series(1, 2000) i;
-- Each round makes eight calls; the paths of the first two hold 2 x 2
-- paths of about 1000 rows.  A set-returning function in the select list
-- stops when LIMIT has its row.
CREATE FUNCTION batch_rounds(rounds int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    FOR i IN 1 .. rounds LOOP
        PERFORM turn_restrict_shortest_path_vertex('SELECT * FROM batch_chain', ARRAY[0, 2000], ARRAY[1000, 1500], true, true) LIMIT 1;
        PERFORM count(*) FROM turn_restrict_shortest_path_vertex('SELECT * FROM batch_chain', ARRAY[0, 2000], ARRAY[1000, 1500], true, true);
        PERFORM turn_restrict_shortest_path_vertex('SELECT * FROM batch_chain', 'SELECT 0 AS source, 2000 AS target', true, true) LIMIT 1;
        PERFORM count(*) FROM turn_restrict_shortest_path_vertex('SELECT * FROM batch_chain', 'SELECT 0 AS source, 2000 AS target', true, true);
        PERFORM turn_restrict_shortest_path_edge('SELECT * FROM batch_chain', ARRAY[1, 2000], NULL, ARRAY[500, 1500], NULL, true, true) LIMIT 1;
        PERFORM count(*) FROM turn_restrict_shortest_path_edge('SELECT * FROM batch_chain', ARRAY[1, 2000], NULL, ARRAY[500, 1500], NULL, true, true);
        PERFORM turn_restrict_cost_matrix('SELECT * FROM batch_chain', ARRAY[0, 700, 1400, 2000], true, true) LIMIT 1;
        PERFORM count(*) FROM turn_restrict_cost_matrix('SELECT * FROM batch_chain', ARRAY[0, 700, 1400, 2000], true, true);
    END LOOP;
END $$;
SET velmora_trsp.max_threads = 4;
-- A warm-up first, so that only growth is measured.  Keeping the results
-- of these 1600 calls would add well over 20 MB.
SELECT batch_rounds(50);
SELECT backend_rss_kb() AS before_kb \gset
SELECT batch_rounds(200);
SELECT backend_rss_kb() - :before_kb < 4096 AS memory_flat;
RESET velmora_trsp.max_threads;
