--
-- The functions run the caller's queries as the caller and read-only, and
-- their errors show nothing beyond the caller's own query text.
--

-- Neither function takes on its owner's rights.
SELECT proname, prosecdef FROM pg_proc
WHERE proname LIKE 'turn_restrict_shortest_path_%' ORDER BY proname;

-- A reader that may see only part of the data.  secret_net and
-- secret_turns are closed to it.  In shared_net a row policy hides edge 2
-- and a shortcut 1 -> 6 whose id does not fit in int4: read as the owner
-- the query fails on that id, read as the reader it must not see it.
CREATE ROLE regress_velmora_reader;
CREATE TABLE secret_net AS SELECT * FROM net;
CREATE TABLE secret_turns (target_id int4, via_path text, to_cost float8);
INSERT INTO secret_turns VALUES (7, '6', 100);
CREATE TABLE shared_net (id int8, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO shared_net SELECT * FROM net;
INSERT INTO shared_net VALUES (9876543210, 1, 6, 0.5, 0.5);
ALTER TABLE shared_net ENABLE ROW LEVEL SECURITY;
CREATE POLICY reader_rows ON shared_net FOR SELECT TO regress_velmora_reader
    USING (id <> 2 AND id < 1000);
GRANT SELECT ON shared_net TO regress_velmora_reader;

SELECT vertex_outcome('SELECT * FROM shared_net', 1, 6) AS as_owner;
SET ROLE regress_velmora_reader;
SELECT label, outcome(query)
FROM (VALUES
    ('rows the policy lets through',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM shared_net', 1, 6, true, true)$$),
    ('edge form, same rows',
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM shared_net', 1, 0, 7, 1, true, true)$$),
    ('closed edge table',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM secret_net', 1, 6, true, true)$$),
    ('closed restriction table',
     $$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM shared_net', 1, 6, true, true, 'SELECT * FROM secret_turns')$$),
    ('edge form, closed edge table',
     $$SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM secret_net', 1, 0.5, 5, 0.5, true, true)$$)
) AS cases(label, query);

-- What a client is shown of an error: only the query it wrote, never the
-- other query of the call nor rows it may not read.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FORM shared_net', 1, 6, true, true,
    'SELECT * FROM secret_turns');
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM shared_net', 1, 6, true, true,
    'SELECT target_id, via_path, to_cost FORM secret_turns');
SELECT * FROM turn_restrict_shortest_path_vertex(
    'SELECT id, source, target, cost / (id - 3) AS cost, reverse_cost FROM shared_net', 1, 6, true, true);
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM shared_net', 1, 6, true, true,
    $$SELECT 7 AS target_id, '6, 99999999999' AS via_path, 1::float8 AS to_cost$$);
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM shared_net', 1, 99, true, true);
RESET ROLE;

-- The edge and restriction queries run read-only: whatever way they try
-- to write, they fail with the server's read-only error and nothing
-- changes.
CREATE TABLE guarded (n int4);
INSERT INTO guarded VALUES (1), (2), (3);
CREATE SEQUENCE guarded_seq;
CREATE FUNCTION guarded_insert(n int4) RETURNS bool
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    INSERT INTO guarded VALUES (n);
    RETURN true;
END $$;
SELECT label, vertex_outcome(edges_sql, 1, 6, restrictions_sql)
FROM (VALUES
    ('edges, data-modifying CTE',
     'WITH gone AS (DELETE FROM guarded RETURNING *) SELECT * FROM net', NULL),
    ('edges, UPDATE RETURNING',
     'UPDATE guarded SET n = n + 1 RETURNING n AS id, n AS source, n + 1 AS target, 1::float8 AS cost, 1::float8 AS reverse_cost', NULL),
    ('edges, row locks',
     'SELECT * FROM net FOR UPDATE', NULL),
    ('edges, writing function',
     'SELECT * FROM net WHERE guarded_insert(id)', NULL),
    ('edges, sequence',
     $$SELECT *, nextval('guarded_seq') FROM net$$, NULL),
    ('restrictions, data-modifying CTE',
     'SELECT * FROM net',
     $$WITH gone AS (DELETE FROM guarded RETURNING *) SELECT 7 AS target_id, '6' AS via_path, 1::float8 AS to_cost$$),
    ('restrictions, writing function',
     'SELECT * FROM net',
     $$SELECT 7 AS target_id, '6' AS via_path, 1::float8 AS to_cost WHERE guarded_insert(0)$$)
) AS cases(label, edges_sql, restrictions_sql);
SELECT count(*) AS rows, sum(n) AS total FROM guarded;
SELECT last_value, is_called FROM guarded_seq;

-- A temporary table is looked up before every schema, its row type too:
-- one named path_result must not change the rows either.
CREATE TEMP TABLE path_result (vertex_id text, cost text);
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);
SELECT (turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true)).*;
SELECT pg_typeof(r)::text FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true) AS r LIMIT 1;
DROP TABLE path_result;

DROP TABLE secret_net, secret_turns, shared_net, guarded;
DROP FUNCTION guarded_insert(int4);
DROP SEQUENCE guarded_seq;
DROP ROLE regress_velmora_reader;
