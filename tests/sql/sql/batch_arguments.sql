--
-- The argument rules of the batch functions, as a table of calls on the
-- shared network "net": each gives its row count or its error.
--
CREATE FUNCTION batch_outcome(call text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    rows bigint;
BEGIN
    EXECUTE format('SELECT count(*) FROM %s AS r', call) INTO rows;
    RETURN rows || ' rows';
EXCEPTION WHEN OTHERS THEN
    RETURN SQLSTATE || ': ' || SQLERRM;
END $$;

CREATE TABLE closed_start AS SELECT * FROM net UNION ALL SELECT 8, 6, 7, -1, -1;

SELECT description, batch_outcome(call) FROM (VALUES
    ('vertex arrays', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1, 6], ARRAY[6, 1], true, true)$$),
    ('repeated ids count once', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1, 1], ARRAY[6, 6, 6], true, true)$$),
    ('a source that is also a target', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[2], ARRAY[2], true, true)$$),
    ('empty sources', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[]::int4[], ARRAY[6], true, true)$$),
    ('empty targets', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], '{}', true, true)$$),
    ('empty arrays and no edges', $$turn_restrict_shortest_path_vertex('SELECT * FROM net WHERE false', '{}'::int4[], '{}', true, true)$$),
    ('NULL edges_sql', $$turn_restrict_shortest_path_vertex(NULL, ARRAY[1], ARRAY[6], true, true)$$),
    ('NULL source array', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', NULL::int4[], ARRAY[6], true, true)$$),
    ('NULL target array', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], NULL::int4[], true, true)$$),
    ('NULL directed', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[6], NULL, true)$$),
    ('NULL has_reverse_cost', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[6], true, NULL)$$),
    ('NULL restrictions_sql', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[6], true, true, NULL)$$),
    ('empty restrictions_sql', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[6], true, true, '')$$),
    ('NULL source element', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1, NULL], ARRAY[6], true, true)$$),
    ('NULL target element', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[NULL, 6]::int4[], true, true)$$),
    ('two-dimensional array', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[[1, 2], [3, 4]], ARRAY[6], true, true)$$),
    ('unknown source, the first one named', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1, 97, 98], ARRAY[99], true, true)$$),
    ('unknown target', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[6, 99], true, true)$$),
    ('no edges', $$turn_restrict_shortest_path_vertex('SELECT * FROM net WHERE false', ARRAY[1], ARRAY[6], true, true)$$),
    ('bad edge query', $$turn_restrict_shortest_path_vertex('SELECT id FROM net', ARRAY[1], ARRAY[6], true, true)$$),
    ('bad restriction query', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[1], ARRAY[6], true, true, 'SELECT 1')$$),
    ('vertex ids spanning more than int4', $$turn_restrict_shortest_path_vertex('SELECT 1 AS id, -2000000000 AS source, 2000000000 AS target, 1::float8 AS cost', ARRAY[-2000000000], ARRAY[2000000000], true, false)$$),

    ('combinations', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1 AS source, 6 AS target', true, true)$$),
    ('repeated pairs count once', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1 AS source, 6 AS target FROM generate_series(1, 3)', true, true)$$),
    ('no combinations', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1 AS source, 6 AS target WHERE false', true, true)$$),
    ('NULL combinations_sql', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', NULL::text, true, true)$$),
    ('combinations without target', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1 AS source', true, true)$$),
    ('combinations of int8', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1::int8 AS source, 6::int8 AS target', true, true)$$),
    ('NULL in a combination', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1 AS source, NULL::int4 AS target', true, true)$$),
    ('unknown vertex in a combination', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'SELECT 1 AS source, 6 AS target UNION ALL SELECT 1, 42', true, true)$$),
    ('combinations that write', $$turn_restrict_shortest_path_vertex('SELECT * FROM net', 'UPDATE net SET cost = 0 RETURNING source, target', true, true)$$),

    ('points', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 3], ARRAY[0.5, 0], ARRAY[5], ARRAY[1], true, true)$$),
    ('NULL position arrays', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 3], NULL, ARRAY[5], NULL, true, true)$$),
    ('repeated points count once', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 1], ARRAY[0.5, NULL], ARRAY[5], NULL, true, true)$$),
    ('positions 0 and -0 are one point', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 1], ARRAY[0, '-0'], ARRAY[5], NULL, true, true)$$),
    ('one edge, two positions', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 1], ARRAY[0.5, 0.25], ARRAY[5], NULL, true, true)$$),
    ('empty points', $$turn_restrict_shortest_path_edge('SELECT * FROM net', '{}'::int4[], '{}'::float8[], ARRAY[5], NULL, true, true)$$),
    ('NULL source edges', $$turn_restrict_shortest_path_edge('SELECT * FROM net', NULL, NULL, ARRAY[5], NULL, true, true)$$),
    ('NULL target edges', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1], NULL, NULL, NULL, true, true)$$),
    ('NULL edge element', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1], NULL, ARRAY[5, NULL], NULL, true, true)$$),
    ('source lengths differ', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 3], ARRAY[0.5], ARRAY[5], NULL, true, true)$$),
    ('target lengths differ', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1], NULL, ARRAY[5], ARRAY[0.5, 0.5], true, true)$$),
    ('unknown start edge', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1, 99], NULL, ARRAY[5], NULL, true, true)$$),
    ('unknown end edge', $$turn_restrict_shortest_path_edge('SELECT * FROM net', ARRAY[1], NULL, ARRAY[98], NULL, true, true)$$),
    ('an engine failure names its pair', $$turn_restrict_shortest_path_edge('SELECT * FROM closed_start', ARRAY[1, 8], ARRAY[0.5, 0.5], ARRAY[5], NULL, true, true)$$),

    ('matrix', $$turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 3, 6], true, true)$$),
    ('matrix of repeated ids', $$turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 1, 6, 6], true, true)$$),
    ('matrix of one vertex', $$turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1], true, true)$$),
    ('empty matrix', $$turn_restrict_cost_matrix('SELECT * FROM net', '{}', true, true)$$),
    ('NULL vertices', $$turn_restrict_cost_matrix('SELECT * FROM net', NULL, true, true)$$),
    ('NULL vertex', $$turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, NULL], true, true)$$),
    ('unknown vertex', $$turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 42], true, true)$$)
) AS cases(description, call);

-- The error of an engine failure tells which pair failed.
\set VERBOSITY default
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM closed_start', ARRAY[8], NULL, ARRAY[5], NULL, true, true);

-- The setting: one thread by default, at most 64.
SHOW velmora_trsp.max_threads;
SET velmora_trsp.max_threads = 0;
SET velmora_trsp.max_threads = 65;
SET velmora_trsp.max_threads = 64;
SELECT count(*) FROM turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 2, 3, 4, 5, 6], true, true);
RESET velmora_trsp.max_threads;
