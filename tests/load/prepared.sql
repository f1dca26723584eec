--
-- Calls on a prepared network for the load: the network of the grid and
-- its restrictions prepared as 'grid', and for each valid reading call of
-- the vertex and edge functions with restrictions (reverse costs read)
-- the same call on the network, with the answer it gives now.  Its total
-- must be the reading call's; the rows are the network call's own (with
-- landmarks a route may take another way of the same cost).  Run after
-- requests.sql; the new calls are numbered after the others.
--
SELECT turn_restrict_prepare_network('grid', 'SELECT id, source, target, cost, reverse_cost FROM grid_edge',
                                     'SELECT target_id, via_path, to_cost FROM grid_turn') IS NOT NULL AS prepared;

INSERT INTO load_request (valid, k, label, call, expected_total)
SELECT true, (SELECT max(k) FROM load_request WHERE valid) + row_number() OVER (ORDER BY k), 'prepared ' || label,
       regexp_replace(regexp_replace(call, '^(turn_restrict_shortest_path_\w+)\(''[^'']*'', ', '\1(''grid''::prepared_network, '),
                      ', true, true, ''SELECT target_id, via_path, to_cost FROM grid_turn''\)$', ')'),
       expected_total
FROM load_request
WHERE valid AND label IN ('vertex', 'edge') AND call LIKE '%, true, true, ''SELECT target_id, via_path, to_cost FROM grid_turn'')';

DO $$
DECLARE
    r record;
    answer record;
BEGIN
    FOR r IN SELECT ctid, call, expected_total FROM load_request WHERE label LIKE 'prepared %' LOOP
        answer := path_answer(r.call);
        IF answer.total IS DISTINCT FROM r.expected_total THEN
            RAISE EXCEPTION '%: total % on the network, % read', r.call, answer.total, r.expected_total;
        END IF;
        UPDATE load_request SET expected_rows = answer.digest WHERE ctid = r.ctid;
    END LOOP;
END $$;

INSERT INTO load_request (valid, k, label, call, expected_error)
SELECT false, (SELECT max(k) FROM load_request WHERE NOT valid) + n, label, call, expected_error
FROM (VALUES
    (1, 'prepared unknown start id',
     $$turn_restrict_shortest_path_vertex('grid'::prepared_network, 0, 2)$$, '22023: Start id was not found.'),
    (2, 'prepared network that does not exist',
     $$turn_restrict_shortest_path_vertex('no_grid'::prepared_network, 1, 2)$$,
     '42704: prepared network "no_grid" does not exist')) AS cases(n, label, call, expected_error);
ANALYZE load_request;
SELECT count(*) AS prepared_calls FROM load_request WHERE label LIKE 'prepared %';
