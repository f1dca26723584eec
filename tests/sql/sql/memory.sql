--
-- A caller may stop reading rows early: LIMIT, a cursor closed early, an
-- error in a later row.  The rows then still come out right, and repeated
-- calls do not grow the backend.
--
SELECT turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true) LIMIT 1;
BEGIN;
DECLARE early CURSOR FOR
    SELECT turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true);
FETCH 2 FROM early;
CLOSE early;
COMMIT;
-- The closing row (6, -1, 0) divides by zero.
SELECT (r).vertex_id / ((r).edge_id + 1)
FROM (SELECT turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true) AS r) AS rows;

-- Every call below returns 2001 rows of which at most 2000 are read.
CREATE TABLE long_chain AS
    SELECT i AS id, i - 1 AS source, i AS target, 1::float8 AS cost FROM generate_series(1, 2000) i;
CREATE FUNCTION stop_early(calls int) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    FOR i IN 1 .. calls LOOP
        PERFORM turn_restrict_shortest_path_vertex('SELECT * FROM long_chain', 0, 2000, true, false) LIMIT 1;
        BEGIN
            PERFORM 1 / ((r).edge_id + 1)
            FROM (SELECT turn_restrict_shortest_path_vertex('SELECT * FROM long_chain', 0, 2000, true, false) AS r) AS rows;
        EXCEPTION WHEN division_by_zero THEN
            NULL;
        END;
    END LOOP;
END $$;
-- A warm-up first, so that only growth is measured.  Keeping the 32 kB
-- result of each of these 600 calls would add about 19 MB.
SELECT stop_early(50);
SELECT backend_rss_kb() AS before_kb \gset
SELECT stop_early(300);
SELECT backend_rss_kb() - :before_kb < 4096 AS memory_flat;
