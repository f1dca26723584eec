--
-- NULL arguments, the optional restriction query and positions.
--
-- Vertex form: arguments 1 to 5 must not be NULL, the first NULL one is
-- reported; a NULL restriction query means none.  (Since the names also
-- have array forms, a call whose ids are all untyped NULLs names no single
-- function.)
SELECT nulls, outcome(format('SELECT * FROM turn_restrict_shortest_path_vertex(%s)',
                             array_to_string(args, ', ')))
FROM (SELECT nulls, array_agg(CASE WHEN i = ANY (nulls) THEN 'NULL' ELSE a END ORDER BY i) AS args
      FROM (VALUES ('{1}'::int[]), ('{2}'), ('{3}'), ('{4}'), ('{5}'), ('{6}'),
                   ('{3,5}'), ('{5,6}'), ('{1,2,3,4,5,6}')) AS c(nulls),
           unnest(ARRAY['''SELECT * FROM net''', '1', '6', 'true', 'true', 'NULL'])
               WITH ORDINALITY AS u(a, i)
      GROUP BY nulls) AS cases
ORDER BY nulls;

-- Edge form: arguments 1, 2, 4, 6 and 7 must not be NULL; NULL positions
-- (3 and 5) mean 0.5 and a NULL restriction query (8) means none.
SELECT nulls, outcome(format('SELECT * FROM turn_restrict_shortest_path_edge(%s)',
                             array_to_string(args, ', ')))
FROM (SELECT nulls, array_agg(CASE WHEN i = ANY (nulls) THEN 'NULL' ELSE a END ORDER BY i) AS args
      FROM (VALUES ('{1}'::int[]), ('{2}'), ('{3}'), ('{4}'), ('{5}'), ('{6}'), ('{7}'), ('{8}'),
                   ('{3,5,8}'), ('{3,4}'), ('{6,7}'), ('{1,2,3,4,5,6,7,8}')) AS c(nulls),
           unnest(ARRAY['''SELECT * FROM net''', '1', '0.5', '5', '0.5', 'true', 'true', 'NULL'])
               WITH ORDINALITY AS u(a, i)
      GROUP BY nulls) AS cases
ORDER BY nulls;

-- A NULL argument is reported before any query runs.
SELECT outcome($$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT broken', NULL, 6, true, true)$$);

-- The restriction query may be left out, given by name, or be empty: an
-- empty text runs no query at all (running it would fail).
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true, '');
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true, '');
SELECT * FROM turn_restrict_shortest_path_vertex(
    edges_sql => 'SELECT * FROM net', source_vertex => 6, target_vertex => 1,
    directed => true, has_reverse_cost => true,
    restrictions_sql => 'SELECT 3 AS target_id, ''6''::text AS via_path, 10::float8 AS to_cost');
SELECT * FROM turn_restrict_shortest_path_edge(
    edges_sql => 'SELECT * FROM net', source_edge => 1, source_pos => 0.5,
    target_edge => 5, target_pos => 0.5, directed => true, has_reverse_cost => true);

-- Neither function is strict, nor runs with its owner's rights.
SELECT proname, proisstrict, prosecdef, provolatile, proparallel
FROM pg_proc WHERE proname LIKE 'turn_restrict_shortest_path_%' ORDER BY proname;
