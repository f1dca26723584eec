--
-- One request: the start and end must occur in the network, vertex ids
-- are renumbered for the engine, and its failures reach the client.
--
-- Vertex form: the ids are vertices; the start is tested first.
SELECT label, vertex_outcome('SELECT * FROM net', source, target)
FROM (VALUES
    ('start missing',          99, 6),
    ('end missing',            1, 99),
    ('both missing',           98, 99),
    ('start only as a target', 6, 5)
) AS cases(label, source, target);

-- Edge form: the ids are edges; a vertex with that id does not count (the
-- network of e1 and e2 has a vertex 3 but no edge 3).
SELECT label, outcome(format('SELECT * FROM turn_restrict_shortest_path_edge(%L, %s, 0.5, %s, 0.5, true, true)',
                             edges_sql, source_edge, target_edge))
FROM (VALUES
    ('start edge missing', 'SELECT * FROM net', 99, 5),
    ('end edge missing',   'SELECT * FROM net', 1, 99),
    ('vertex 3, no edge 3', 'SELECT * FROM net WHERE id <= 2', 3, 1),
    ('vertex 3, no edge 3 at the end', 'SELECT * FROM net WHERE id <= 2', 1, 3)
) AS cases(label, edges_sql, source_edge, target_edge);

-- The engine's own failures come as "Error computing path" under SQLSTATE
-- 38001.  Of two edges with one id the engine keeps the first, so a vertex
-- that only the second one names is missing there.
SELECT label, vertex_outcome(edges_sql, source, target, NULL, has_reverse_cost)
FROM (VALUES
    ('no path',        'SELECT * FROM net', 6, 3, false),
    ('dropped source', 'SELECT * FROM (VALUES (1, 1, 2, 1::float8, 1::float8), (1, 7, 8, 1, 1)) AS e(id, source, target, cost, reverse_cost)', 7, 2, true),
    ('dropped target', 'SELECT * FROM (VALUES (1, 1, 2, 1::float8, 1::float8), (1, 7, 8, 1, 1)) AS e(id, source, target, cost, reverse_cost)', 1, 8, true)
) AS cases(label, edges_sql, source, target, has_reverse_cost);

-- The engine sees vertex ids minus the smallest, so they may span at most
-- 2147483647.
SELECT label, vertex_outcome(edges_sql, 0, 1)
FROM (VALUES
    ('span 2147483648', 'SELECT * FROM (VALUES (1, -2, 0, 1::float8, 1::float8), (2, 0, 2147483646, 1, 1), (3, 0, 1, 1, 1)) AS e(id, source, target, cost, reverse_cost)'),
    ('whole int4 range', 'SELECT * FROM (VALUES (1, -2147483648, 0, 1::float8, 1::float8), (2, 0, 2147483647, 1, 1), (3, 0, 1, 1, 1)) AS e(id, source, target, cost, reverse_cost)')
) AS cases(label, edges_sql);

-- Both queries run read-only and with the caller's rights.
SELECT label, vertex_outcome(edges_sql, 1, 6, restrictions_sql)
FROM (VALUES
    ('update',              'UPDATE net SET cost = 0 RETURNING *', NULL),
    ('update in a WITH',    'WITH u AS (UPDATE net SET cost = 0 RETURNING *) SELECT * FROM u', NULL),
    ('update restrictions', 'SELECT * FROM net', 'WITH u AS (DELETE FROM net RETURNING 5 AS target_id, ''''::text AS via_path, 1::float8 AS to_cost) SELECT * FROM u'),
    ('two statements',      'SELECT * FROM net; SELECT * FROM net', NULL),
    ('not a query',         'SELEC * FROM net', NULL)
) AS cases(label, edges_sql, restrictions_sql);
SELECT count(*), sum(cost) FROM net;
CREATE ROLE regress_velmora_reader;
GRANT SELECT ON net TO regress_velmora_reader;
CREATE TABLE hidden_net AS SELECT * FROM net;
SET ROLE regress_velmora_reader;
SELECT vertex_outcome('SELECT * FROM net', 1, 6);
SELECT vertex_outcome('SELECT * FROM hidden_net', 1, 6);
RESET ROLE;
DROP TABLE hidden_net;
REVOKE SELECT ON net FROM regress_velmora_reader;
DROP ROLE regress_velmora_reader;
