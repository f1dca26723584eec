--
-- Made on the primary after tests/load/network.sql and requests.sql, and
-- replayed to the standby, which cannot write: the function that checks a
-- prepared call there against the answer the primary gave, the calls of
-- the many-route functions where the extension has them, with the
-- primary's answers, and the rules of an endless search.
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

-- The many-route functions' rows, in their order, as one digest.
CREATE FUNCTION batch_digest(call text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    digest text;
BEGIN
    EXECUTE format('SELECT md5(string_agg(r::text, '' '' ORDER BY r.ordinality)) FROM %s WITH ORDINALITY AS r', call)
        INTO digest;
    RETURN digest;
END $$;

CREATE TABLE batch_request (label text PRIMARY KEY, call text NOT NULL, expected_digest text);
CREATE TABLE batch_pair AS
    SELECT (mix(k, 21) % (side * side) + 1)::int4 AS source,
           (mix(k, 22) % (side * side) + 1)::int4 AS target
    FROM grid_size, generate_series(1, 6) k;
DO $$
DECLARE
    edges constant text := 'SELECT id, source, target, cost, reverse_cost FROM grid_edge';
    turns constant text := 'SELECT target_id, via_path, to_cost FROM grid_turn';
    vertices text;
    edge_ids text;
BEGIN
    SELECT format('ARRAY[%s]::int4[]', string_agg(v::text, ',')) INTO vertices
    FROM grid_size, LATERAL (VALUES (1), (side), (side * (side - 1) + 1), (side * side),
                                    (side * (side / 2) + side / 2)) corner(v);
    SELECT format('ARRAY[%s]::int4[]', string_agg((1 + mix(k, 23) % (2 * side * (side - 1)))::text, ','))
    INTO edge_ids FROM grid_size, generate_series(1, 4) k;
    IF to_regprocedure('turn_restrict_cost_matrix(text,int4[],bool,bool,text)') IS NOT NULL THEN
        INSERT INTO batch_request VALUES
            ('cost matrix', format('turn_restrict_cost_matrix(%L, %s, true, true, %L)', edges, vertices, turns));
    END IF;
    IF to_regprocedure('turn_restrict_shortest_path_vertex(text,int4[],int4[],bool,bool,text)') IS NOT NULL THEN
        INSERT INTO batch_request VALUES
            ('vertex arrays', format('turn_restrict_shortest_path_vertex(%L, %s, %s, true, true, %L)',
                                     edges, vertices, vertices, turns));
    END IF;
    IF to_regprocedure('turn_restrict_shortest_path_vertex(text,text,bool,bool,text)') IS NOT NULL THEN
        INSERT INTO batch_request VALUES
            ('vertex pairs', format('turn_restrict_shortest_path_vertex(%L, %L, true, true, %L)',
                                    edges, 'SELECT source, target FROM batch_pair', turns));
    END IF;
    IF to_regprocedure('turn_restrict_shortest_path_edge(text,int4[],float8[],int4[],float8[],bool,bool,text)') IS NOT NULL THEN
        INSERT INTO batch_request VALUES
            ('edge arrays', format('turn_restrict_shortest_path_edge(%L, %s, %s, %s, %s, true, true, %L)',
                                   edges, edge_ids, 'ARRAY[0, 0.25, 0.5, 1]::float8[]',
                                   edge_ids, 'ARRAY[1, 0.75, NULL, 0]::float8[]', turns));
    END IF;
END $$;
UPDATE batch_request SET expected_digest = batch_digest(call);
