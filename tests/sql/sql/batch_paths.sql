--
-- Many paths from one call, on the shared network "net" (see setup), and
-- on random networks against the single calls.
--
-- Every combination, sources outermost, targets in array order; a repeated
-- id counts once.  path_id numbers the paths returned, agg_cost runs.
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net',
    ARRAY[1, 6, 1], ARRAY[6, 3, 6], true, true);
-- Without reverse costs 6 reaches nothing: its pairs give no rows, the
-- other pairs still come.
SELECT path_id, start_vertex, end_vertex, count(*), max(agg_cost)
FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', ARRAY[6, 1], ARRAY[1, 6], true, false)
GROUP BY 1, 2, 3 ORDER BY 1;
-- The pairs of a query, in its row order; restrictions apply as in the
-- single call (entering e5 from e2 is practically forbidden here).
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net',
    'SELECT * FROM (VALUES (6, 1), (1, 6), (6, 1)) AS p(target, source)', true, true,
    $$SELECT 5 AS target_id, '2'::text AS via_path, 1e15::float8 AS to_cost$$);
-- Points on edges: NULL positions (the array or an element) and positions
-- outside 0..1 mean 0.5, and the rows show the positions used.
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net',
    ARRAY[1, 3], ARRAY[0.25, NULL], ARRAY[5, 5], ARRAY[1.5, 1], true, true);
SELECT * FROM turn_restrict_shortest_path_edge('SELECT * FROM net',
    ARRAY[1], NULL, ARRAY[1], NULL, true, true);
-- The cost matrix: every ordered pair of distinct vertices with a route.
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 3, 6, 3], true, true);
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 6], true, false);

-- Random networks: vertices 1..n, duplicate edge ids, loops, closed
-- directions, restrictions of 0 to 5 via edges with penalties, practically
-- forbidden and negative costs (each a fifth of the edge it enters at most,
-- so that no search is endless).  Every pair's rows, in order,
-- must be the single call's, and each matrix total the sum of its costs.
CREATE FUNCTION random_network(seed float8) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM setseed(seed);
    DROP TABLE IF EXISTS rnet, rrule;
    CREATE TABLE rnet AS
    SELECT row_number() OVER () AS k, 1 + floor(random() * 45)::int4 AS id,
           s AS source,
           CASE WHEN random() < 0.08 THEN s ELSE 1 + floor(random() * 18)::int4 END AS target,
           CASE WHEN random() < 0.1 THEN -1 ELSE floor(random() * 6) END::float8 AS cost,
           CASE WHEN random() < 0.3 THEN -1 ELSE floor(random() * 6) END::float8 AS reverse_cost
    FROM (SELECT 1 + floor(random() * 18)::int4 AS s FROM generate_series(1, 50)) AS v;
    CREATE TABLE rrule AS
    SELECT e.id AS target_id,
           (SELECT string_agg(x.id::text, ',') FROM (SELECT id FROM rnet ORDER BY random() LIMIT r.vias) AS x) AS via_path,
           CASE WHEN r.kind < 0.3 THEN 1e15
                WHEN r.kind < 0.6 THEN -0.2 * greatest(least(e.cost, e.reverse_cost), 0)
                ELSE floor(r.kind * 10) END::float8 AS to_cost
    FROM (SELECT floor(random() * 6)::int AS vias, random() AS kind
          FROM generate_series(1, 40)) AS r
    CROSS JOIN LATERAL (SELECT * FROM rnet ORDER BY random() + r.kind * 0 LIMIT 1) AS e;
END $$;

-- The rows of one single call, numbered and summed as a batch does; none
-- for "Path Not Found".
CREATE FUNCTION single_call(call text)
RETURNS TABLE (path_seq int4, vertex_id int4, edge_id int4, cost float8, agg_cost float8)
LANGUAGE plpgsql AS $$
BEGIN
    RETURN QUERY EXECUTE format('SELECT (row_number() OVER w)::int4, r.vertex_id, r.edge_id, r.cost, sum(r.cost) OVER w
                                 FROM %s AS r WINDOW w AS (ROWS UNBOUNDED PRECEDING)', call);
EXCEPTION WHEN SQLSTATE '38001' THEN
    IF SQLERRM <> 'Error computing path: Path Not Found' THEN
        RAISE;
    END IF;
END $$;

-- The single calls for every pair of vertices, and of points.
CREATE FUNCTION single_rows(sources int4[], targets int4[])
RETURNS TABLE (start_vertex int4, end_vertex int4, path_seq int4, vertex_id int4, edge_id int4,
               cost float8, agg_cost float8)
LANGUAGE sql AS $$
    SELECT s, t, c.*
    FROM unnest(sources) s, unnest(targets) t,
         single_call(format('turn_restrict_shortest_path_vertex(%L, %s, %s, true, true, %L)',
                            'SELECT * FROM rnet ORDER BY k', s, t, 'SELECT * FROM rrule')) AS c
$$;
CREATE FUNCTION single_point_rows(edges int4[], positions float8[])
RETURNS TABLE (start_edge int4, start_position float8, end_edge int4, end_position float8,
               path_seq int4, vertex_id int4, edge_id int4, cost float8, agg_cost float8)
LANGUAGE sql AS $$
    SELECT s.e, s.p, t.e, t.p, c.*
    FROM unnest(edges, positions) AS s(e, p), unnest(edges, positions) AS t(e, p),
         single_call(format('turn_restrict_shortest_path_edge(%L, %s, %s, %s, %s, true, true, %L)',
                            'SELECT * FROM rnet ORDER BY k', s.e, s.p, t.e, t.p, 'SELECT * FROM rrule')) AS c
$$;

CREATE FUNCTION batch_differences(seeds int, threads int)
RETURNS TABLE (seed int, compared bigint, differences bigint)
LANGUAGE plpgsql AS $$
DECLARE
    sources int4[];
    targets int4[];
    vertices int4[];
    edges int4[];
    positions float8[];
    point_differences bigint;
BEGIN
    PERFORM set_config('velmora_trsp.max_threads', threads::text, true);
    FOR k IN 1 .. seeds LOOP
        PERFORM random_network(k / (seeds + 1.0));
        -- Vertices of kept edges only (of several edges with one id the
        -- first counts): others are errors, for the single call too.
        SELECT array_agg(DISTINCT source ORDER BY source) FILTER (WHERE source % 3 = 0),
               array_agg(DISTINCT target ORDER BY target) FILTER (WHERE target % 2 = 1)
        INTO sources, targets FROM rnet
        WHERE rnet.k = (SELECT min(first.k) FROM rnet AS first WHERE first.id = rnet.id);
        vertices := ARRAY(SELECT DISTINCT unnest(sources || targets));
        SELECT array_agg(id ORDER BY id), array_agg((ARRAY[0, 1, 0.5, 0.25])[1 + id % 4] ORDER BY id)
        INTO edges, positions FROM (SELECT DISTINCT id FROM rnet WHERE id % 4 = 1) AS e;
        SELECT count(*) INTO compared
        FROM turn_restrict_shortest_path_vertex('SELECT * FROM rnet ORDER BY k', sources, targets, true, true,
                                                'SELECT * FROM rrule');
        seed := k;
        SELECT count(*) INTO differences FROM (
            (SELECT start_vertex, end_vertex, path_seq, vertex_id, edge_id, cost, agg_cost
             FROM turn_restrict_shortest_path_vertex('SELECT * FROM rnet ORDER BY k', sources, targets, true, true,
                                                     'SELECT * FROM rrule')
             EXCEPT ALL SELECT * FROM single_rows(sources, targets))
            UNION ALL
            (SELECT * FROM single_rows(sources, targets)
             EXCEPT ALL
             SELECT start_vertex, end_vertex, path_seq, vertex_id, edge_id, cost, agg_cost
             FROM turn_restrict_shortest_path_vertex('SELECT * FROM rnet ORDER BY k', sources, targets, true, true,
                                                     'SELECT * FROM rrule'))
            UNION ALL
            (SELECT m.start_vertex, m.end_vertex, 0, 0, 0, 0::float8, m.agg_cost
             FROM turn_restrict_cost_matrix('SELECT * FROM rnet ORDER BY k', vertices, true, true, 'SELECT * FROM rrule') AS m
             EXCEPT ALL
             SELECT s.start_vertex, s.end_vertex, 0, 0, 0, 0::float8, s.agg_cost
             FROM single_rows(vertices, vertices) AS s
             WHERE s.start_vertex <> s.end_vertex AND s.edge_id = -1)
        ) AS d;
        SELECT count(*) INTO point_differences FROM (
            (SELECT start_edge, start_position, end_edge, end_position, path_seq, vertex_id, edge_id, cost, agg_cost
             FROM turn_restrict_shortest_path_edge('SELECT * FROM rnet ORDER BY k', edges, positions, edges, positions,
                                                   true, true, 'SELECT * FROM rrule')
             EXCEPT ALL SELECT * FROM single_point_rows(edges, positions))
            UNION ALL
            (SELECT * FROM single_point_rows(edges, positions)
             EXCEPT ALL
             SELECT start_edge, start_position, end_edge, end_position, path_seq, vertex_id, edge_id, cost, agg_cost
             FROM turn_restrict_shortest_path_edge('SELECT * FROM rnet ORDER BY k', edges, positions, edges, positions,
                                                   true, true, 'SELECT * FROM rrule'))
        ) AS d;
        differences := differences + point_differences;
        compared := compared + (SELECT count(*) FROM single_point_rows(edges, positions));
        RETURN NEXT;
    END LOOP;
END $$;
SELECT threads, sum(differences) AS differences, count(*) AS networks, sum(compared) > 1000 AS many_rows_compared
FROM generate_series(1, 4, 3) AS threads, batch_differences(20, threads)
GROUP BY threads ORDER BY threads;
