--
-- The edge query: columns id, source, target, cost and, with reverse
-- costs, reverse_cost, found by name.
--
-- Any order, extra columns ignored.
SELECT * FROM turn_restrict_shortest_path_vertex(
    $$SELECT cost, 42 AS extra, target, reverse_cost, 'x' AS name, source, id FROM net$$,
    6, 1, true, true);

-- Without reverse costs the reverse_cost column is neither read nor
-- tested: NULLs or another type in it are no error.
SELECT label, vertex_outcome(edges_sql, 1, 6, NULL, false)
FROM (VALUES
    ('NULL reverse_cost', 'SELECT id, source, target, cost, NULL::float8 AS reverse_cost FROM net'),
    ('int4 reverse_cost', 'SELECT id, source, target, cost, 1 AS reverse_cost FROM net')
) AS cases(label, edges_sql);

-- Column errors, tested on the first chunk in this order: a missing
-- column, the types of source, target and cost, then reverse_cost.
SELECT label, vertex_outcome(edges_sql, 1, 6, NULL, has_reverse_cost)
FROM (VALUES
    ('id missing',          'SELECT source, target, cost, reverse_cost FROM net', true),
    ('source missing',      'SELECT id, target, cost, reverse_cost FROM net', true),
    ('target missing',      'SELECT id, source, cost, reverse_cost FROM net', true),
    ('cost missing',        'SELECT id, source, target, reverse_cost FROM net', true),
    ('name differs in case', 'SELECT id, source AS "Source", target, cost FROM net', false),
    ('missing, no rows',    'SELECT 1 AS id WHERE false', false),
    ('missing before type', 'SELECT id, source::int8, target FROM net', false),
    ('source int8',         'SELECT id, source::int8, target, cost FROM net', false),
    ('target float8',       'SELECT id, source, target::float8, cost FROM net', false),
    ('cost int4',           'SELECT id, source, target, cost::int4 FROM net', false),
    ('cost numeric',        'SELECT id, source, target, cost::numeric FROM net', false),
    ('cost real',           'SELECT id, source, target, cost::real FROM net', false),
    ('type before reverse_cost', 'SELECT id, source, target, cost::int4 FROM net', true),
    ('reverse_cost missing', 'SELECT id, source, target, cost FROM net', true),
    ('reverse_cost int4',   'SELECT id, source, target, cost, reverse_cost::int4 FROM net', true),
    ('right columns, no rows', 'SELECT * FROM net WHERE false', true)
) AS cases(label, edges_sql, has_reverse_cost);

-- NULL values, tested per row in the order id, source, target, cost,
-- reverse_cost; a NULL deep in the second chunk is found too.
SELECT label, vertex_outcome(edges_sql, 1, 6)
FROM (VALUES
    ('id',           'SELECT NULLIF(id, 4) AS id, source, target, cost, reverse_cost FROM net'),
    ('source',       'SELECT id, NULLIF(source, 5) AS source, target, cost, reverse_cost FROM net'),
    ('target',       'SELECT id, source, NULLIF(target, 5) AS target, cost, reverse_cost FROM net'),
    ('cost',         'SELECT id, source, target, NULLIF(cost, 3) AS cost, reverse_cost FROM net'),
    ('reverse_cost', 'SELECT id, source, target, cost, NULLIF(reverse_cost, 3) AS reverse_cost FROM net'),
    ('id and cost',  'SELECT NULLIF(id, 4) AS id, source, target, NULLIF(cost, 3) AS cost, reverse_cost FROM net'),
    ('row 1500',     'SELECT * FROM net UNION ALL SELECT i, 100 + i, 101 + i, CASE WHEN i < 1500 THEN 1 END, 1 FROM generate_series(8, 2000) i')
) AS cases(label, edges_sql);

-- The id is read by its own type: int2 and int8 are converted, an int8
-- outside the 32-bit range and any other type are errors.  The other
-- column tests come first.
SELECT label, vertex_outcome(edges_sql, 1, 6)
FROM (VALUES
    ('int2',            'SELECT id::int2 AS id, source, target, cost, reverse_cost FROM net'),
    ('int8',            'SELECT id::int8 AS id, source, target, cost, reverse_cost FROM net'),
    ('int8 too large',  'SELECT CASE WHEN id = 5 THEN 3000000000 ELSE id END AS id, source, target, cost, reverse_cost FROM net'),
    ('int8 too small',  'SELECT CASE WHEN id = 5 THEN -2147483649 ELSE id END AS id, source, target, cost, reverse_cost FROM net'),
    ('text',            'SELECT id::text AS id, source, target, cost, reverse_cost FROM net'),
    ('numeric',         'SELECT id::numeric AS id, source, target, cost, reverse_cost FROM net'),
    ('float8',          'SELECT id::float8 AS id, source, target, cost, reverse_cost FROM net'),
    ('text, cost int4', 'SELECT id::text AS id, source, target, cost::int4 AS cost, reverse_cost FROM net')
) AS cases(label, edges_sql);
-- The int8 ids at the ends of the 32-bit range pass unchanged; the rows
-- name them.
SELECT * FROM turn_restrict_shortest_path_edge(
    $$SELECT CASE id WHEN 1 THEN 2147483647 WHEN 5 THEN -2147483648 ELSE id END::int8 AS id,
             source, target, cost, reverse_cost FROM net$$,
    2147483647, 0.5, -2147483648, 0.5, true, true);

-- Rows are fetched 1000 at a time: chains of 1000 and 1001 edges, from
-- vertex 0 to the far end, need the last row of the first chunk and the
-- only row of the second.
SELECT n, count(*) AS rows, sum(cost) AS total, max(edge_id) AS last_edge,
       min(vertex_id) AS first_vertex, max(vertex_id) AS end_vertex
FROM (VALUES (1000), (1001)) AS chains(n),
     turn_restrict_shortest_path_vertex(
         format('SELECT i AS id, i - 1 AS source, i AS target, 1::float8 AS cost FROM generate_series(1, %s) i', n),
         0, n, true, false)
GROUP BY n ORDER BY n;
