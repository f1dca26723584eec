--
-- Made on the primary after tests/load/network.sql and requests.sql, and
-- replayed to the standby, which cannot write: the function that checks a
-- prepared call there against the answer the primary gave, and the rules
-- of an endless search.
--

-- 'same' when the call answers as on the primary (the same total and the
-- same rows in the same order, or the same error), else what differs.
CREATE FUNCTION replica_outcome(r load_request) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    answer record;
BEGIN
    answer := path_answer(r.call);
    IF r.valid AND answer.total IS NOT DISTINCT FROM r.expected_total
               AND answer.digest IS NOT DISTINCT FROM r.expected_rows THEN
        RETURN 'same';
    END IF;
    RETURN format('%s: total %s, primary %s', r.call, answer.total, r.expected_total);
EXCEPTION WHEN OTHERS THEN
    IF NOT r.valid AND SQLSTATE || ': ' || SQLERRM = r.expected_error THEN
        RETURN 'same';
    END IF;
    RETURN format('%s: %s: %s', r.call, SQLSTATE, SQLERRM);
END $$;

-- Every step onto an edge of the first three grid rows earns 100, so
-- going round a square there gets ever cheaper and the search never ends.
CREATE TABLE endless_turn AS
    SELECT id AS target_id, NULL::text AS via_path, -100::float8 AS to_cost
    FROM grid_edge, grid_size WHERE source <= 3 * side;
ANALYZE endless_turn;
