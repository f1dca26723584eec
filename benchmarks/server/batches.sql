-- The batch statements of the server benchmark, loaded after driver.sql:
-- one source to 100 random targets, the cost matrix of 10 random vertices
-- (90 routes) on 1, 2, 4 and 8 threads, and 10 x 10 random points on edges
-- (100 pairs) on 1 and 8 threads.  They are timed in the same rounds as
-- the single calls they are compared with.

-- n random vertices (or edge ids) of 0 .. span - 1 (1 .. span for edges),
-- drawn after setseed.
CREATE FUNCTION bench_random_ids(n int, span int, first int) RETURNS int4[]
LANGUAGE sql VOLATILE AS $$
    SELECT array_agg(first + floor(random() * span)::int4) FROM generate_series(1, n)
$$;

CREATE FUNCTION bench_add_batches(side int, seed float8) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    n bench_network%ROWTYPE;
    targets int4[];
    vertices int4[];
    starts int4[];
    ends int4[];
BEGIN
    SELECT * INTO n FROM bench_network WHERE bench_network.side = bench_add_batches.side;
    PERFORM setseed(seed);
    targets := bench_random_ids(100, side * side, 0);
    vertices := bench_random_ids(10, side * side, 0);
    starts := bench_random_ids(10, n.edges, 1);
    ends := bench_random_ids(10, n.edges, 1);
    INSERT INTO bench_query (side, kind, label, sql) VALUES
        (side, 'one_to_100', 'vertex 0 -> 100 random vertices',
         format('SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, ARRAY[0], %L::int4[], true, true, %L)',
                n.edges_sql, targets, n.restrict_sql));
    INSERT INTO bench_query (side, kind, threads, label, sql)
    SELECT side, 'matrix', t, format('cost matrix of 10 random vertices, %s thread(s)', t),
           format('SELECT count(*) FROM turn_restrict_cost_matrix(%L, %L::int4[], true, true, %L)',
                  n.edges_sql, vertices, n.restrict_sql)
    FROM unnest(ARRAY[1, 2, 4, 8]) AS t;
    INSERT INTO bench_query (side, kind, threads, label, sql)
    SELECT side, 'points', t, format('10 x 10 random points (edges at 0.5), %s thread(s)', t),
           format('SELECT count(*) FROM turn_restrict_shortest_path_edge(%L, %L::int4[], NULL, %L::int4[], NULL, true, true, %L)',
                  n.edges_sql, starts, ends, n.restrict_sql)
    FROM unnest(ARRAY[1, 8]) AS t;
END
$$;
