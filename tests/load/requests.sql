--
-- The calls the load clients make, with the answers computed beforehand
-- in this one session, and load_call(), which makes one of them and
-- records how it went.  Needs network.sql; :vertex_requests and
-- :edge_requests say how many valid calls of each function to prepare.
--

-- call is a function call expression that returns path_result rows.  A
-- valid call has the total and the rows it returned when it was
-- prepared; an invalid one the error it must raise, as "SQLSTATE: message".
CREATE TABLE load_request (
    valid          bool NOT NULL,
    k              int4,
    label          text NOT NULL,
    call           text NOT NULL,
    expected_total float8,
    expected_rows  text,
    expected_error text,
    UNIQUE (valid, k)
);
CREATE UNLOGGED TABLE load_outcome (
    valid   bool,
    label   text,
    outcome text,
    detail  text
);

-- The total of a call's rows and a digest of the rows in their order.
CREATE FUNCTION path_answer(call text, OUT total float8, OUT digest text)
LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format($q$
        SELECT sum(cost), md5(string_agg(format('%%s/%%s/%%s', vertex_id, edge_id, cost), ' ' ORDER BY n))
        FROM %s WITH ORDINALITY AS p(vertex_id, edge_id, cost, n)$q$, call)
        INTO total, digest;
END $$;

CREATE FUNCTION load_call(is_valid bool, pick int4) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    r      load_request;
    answer record;
    result text;
    detail text;
BEGIN
    SELECT * INTO STRICT r FROM load_request WHERE valid = is_valid AND k = pick;
    BEGIN
        answer := path_answer(r.call);
        IF NOT r.valid THEN
            result := 'unexpected success';
        ELSIF answer.total IS NOT DISTINCT FROM r.expected_total
              AND answer.digest IS NOT DISTINCT FROM r.expected_rows THEN
            result := 'ok';
        ELSE
            result := 'wrong answer';
            detail := format('%s: total %s, expected %s', r.call, answer.total, r.expected_total);
        END IF;
    EXCEPTION WHEN OTHERS THEN
        IF SQLSTATE || ': ' || SQLERRM = r.expected_error THEN
            result := 'expected error';
        ELSE
            result := 'unexpected error';
            detail := format('%s: %s: %s', r.call, SQLSTATE, SQLERRM);
        END IF;
    END;
    INSERT INTO load_outcome VALUES (r.valid, r.label, result, detail);
    RETURN result;
END $$;

-- Request k picks its ids and positions with the fixed hash, so every run
-- asks the same.  Vertex (r, c) of the grid is r * side + c + 1.
CREATE FUNCTION grid_vertex_at(r int8, c int8) RETURNS int4
LANGUAGE sql IMMUTABLE AS $$ SELECT (r * (SELECT side FROM grid_size) + c + 1)::int4 $$;

-- 0, 1 and twentieths between, or NULL or outside 0 .. 1 (both mean 0.5):
-- every 24 consecutive calls take each of these once.
CREATE FUNCTION load_position(k int8, salt int8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN v <= 20 THEN round(v / 20.0, 2)::text
                WHEN v = 21 THEN 'NULL' WHEN v = 22 THEN '1.5' ELSE '-0.25' END
    FROM (SELECT (k * 7 + salt) % 24 AS v) s
$$;

-- Vertex calls: mostly with the turn restrictions, one in four without.
-- One in eight takes the edges one-way (has_reverse_cost false): they then
-- run only rightwards and downwards, so its target lies right of and
-- below its source.
INSERT INTO load_request (valid, label, call)
SELECT true, 'vertex',
       format('turn_restrict_shortest_path_vertex(%L, %s, %s, true, %s, %L)',
              'SELECT id, source, target, cost, reverse_cost FROM grid_edge',
              grid_vertex_at(r1, c1), grid_vertex_at(r2, c2), (NOT one_way)::text,
              CASE WHEN k % 4 <> 1 THEN 'SELECT target_id, via_path, to_cost FROM grid_turn' END)
FROM grid_size, generate_series(1, :vertex_requests) k,
LATERAL (SELECT k % 8 = 0 AS one_way, mix(k, 11) % side AS r1, mix(k, 12) % side AS c1) s,
LATERAL (SELECT CASE WHEN one_way THEN r1 + mix(k, 13) % (side - r1) ELSE mix(k, 13) % side END AS r2,
                CASE WHEN one_way THEN c1 + mix(k, 14) % (side - c1) ELSE mix(k, 14) % side END AS c2) t;

-- Edge calls, with restrictions but for one in four; one in ten stays on
-- its start edge.
INSERT INTO load_request (valid, label, call)
SELECT true, 'edge',
       format('turn_restrict_shortest_path_edge(%L, %s, %s, %s, %s, true, true, %L)',
              'SELECT id, source, target, cost, reverse_cost FROM grid_edge',
              source_edge, load_position(k, 15),
              CASE WHEN k % 10 = 0 THEN source_edge ELSE 1 + mix(k, 16) % grid_edges END,
              load_position(k, 17),
              CASE WHEN k % 4 <> 1 THEN 'SELECT target_id, via_path, to_cost FROM grid_turn' END)
FROM grid_size, generate_series(1, :edge_requests) k,
LATERAL (SELECT 2 * side * (side - 1) AS grid_edges) g,
LATERAL (SELECT 1 + mix(k, 18) % grid_edges AS source_edge) s;

-- The answers, one call after the other.  A random pair can lack a route
-- (a vertex whose edges all lead away from it); such calls are dropped.
DO $$
DECLARE
    r record;
    answer record;
BEGIN
    FOR r IN SELECT ctid, call FROM load_request WHERE valid LOOP
        BEGIN
            answer := path_answer(r.call);
            UPDATE load_request SET expected_total = answer.total, expected_rows = answer.digest
            WHERE ctid = r.ctid;
        EXCEPTION WHEN SQLSTATE '38001' THEN
            DELETE FROM load_request WHERE ctid = r.ctid;
        END;
    END LOOP;
END $$;

-- Invalid calls and their errors.  The island (the three highest vertex
-- and edge ids) cannot be reached from the grid.
INSERT INTO load_request (valid, label, call, expected_error)
SELECT false, label, format(call, edges, turns, island_vertex, island_edge), expected_error
FROM (SELECT 'SELECT id, source, target, cost, reverse_cost FROM grid_edge' AS edges,
             'SELECT target_id, via_path, to_cost FROM grid_turn' AS turns,
             max(target) AS island_vertex, max(id) AS island_edge FROM grid_edge) n,
(VALUES
    ('missing column',
     $$turn_restrict_shortest_path_vertex('SELECT id, source, target FROM grid_edge', 1, 2, true, false)$$,
     $$42703: Error, query must return columns 'id', 'source', 'target' and 'cost'$$),
    ('missing column',
     $$turn_restrict_shortest_path_edge('SELECT id, source, target, cost FROM grid_edge', 1, 0.5, 2, 0.5, true, true)$$,
     $$42703: Error, reverse_cost is used, but query did't return 'reverse_cost' column$$),
    ('missing column',
     $$turn_restrict_shortest_path_vertex(%1$L, 1, 2, true, true, 'SELECT target_id, to_cost FROM grid_turn')$$,
     $$42703: Error, restriction query must return columns 'target_id', 'via_path' and 'to_cost'$$),
    ('NULL argument',
     $$turn_restrict_shortest_path_vertex(%1$L, NULL, 2, true, true, %2$L)$$,
     '22004: turn_restrict_shortest_path(): Argument 2 may not be NULL'),
    ('NULL argument',
     $$turn_restrict_shortest_path_edge(%1$L, 1, 0.5, NULL, 0.5, true, true, %2$L)$$,
     '22004: turn_restrict_shortest_path(): Argument 4 may not be NULL'),
    ('NULL argument',
     $$turn_restrict_shortest_path_edge(NULL, 1, 0.5, 2, 0.5, true, true)$$,
     '22004: turn_restrict_shortest_path(): Argument 1 may not be NULL'),
    ('unknown start id',
     $$turn_restrict_shortest_path_vertex(%1$L, 0, 2, true, true, %2$L)$$,
     '22023: Start id was not found.'),
    ('unknown start id',
     $$turn_restrict_shortest_path_edge(%1$L, -7, 0.5, 2, 0.5, true, true, %2$L)$$,
     '22023: Start id was not found.'),
    ('unknown target id',
     $$turn_restrict_shortest_path_vertex(%1$L, 1, %3$s + 1, true, true, %2$L)$$,
     '22023: Target id was not found.'),
    ('unreachable target',
     $$turn_restrict_shortest_path_vertex(%1$L, 1, %3$s, true, true, %2$L)$$,
     '38001: Error computing path: Path Not Found'),
    ('unreachable target',
     $$turn_restrict_shortest_path_edge(%1$L, %4$s, 0.5, 1, 0.25, true, true, %2$L)$$,
     '38001: Error computing path: Path Not Found')
) AS cases(label, call, expected_error);

-- Numbered 1 .. n within valid and invalid calls, for pgbench's random().
UPDATE load_request r SET k = n.k
FROM (SELECT ctid, row_number() OVER (PARTITION BY valid ORDER BY label, call) AS k FROM load_request) n
WHERE r.ctid = n.ctid;
ANALYZE load_request;
