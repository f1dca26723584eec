-- The server benchmark's tables and timing functions, loaded into its
-- throwaway cluster after CREATE EXTENSION velmora_trsp.  Every timing is
-- taken inside the backend with clock_timestamp(), so client round trips
-- and psql's own work stay out of the figures.

-- One grid network loaded into edges_<side> and restrictions_<side>.
CREATE TABLE bench_network (
    side         int PRIMARY KEY,
    edges        int NOT NULL,
    edges_sql    text NOT NULL,
    restrict_sql text NOT NULL
);

-- What is timed: a statement that returns one bigint (a row count).
CREATE TABLE bench_query (
    id    serial PRIMARY KEY,
    side  int NOT NULL REFERENCES bench_network,
    kind  text NOT NULL CHECK (kind IN ('vertex_corner', 'vertex_pair', 'edge_corner',
                                        'count_floor', 'read_floor', 'edge_floor',
                                        'read_phase', 'vertex_shuffled', 'one_to_100', 'matrix',
                                        'points', 'chains')),
    -- velmora_trsp.max_threads for the batch kinds
    threads int NOT NULL DEFAULT 1,
    label text NOT NULL,
    sql   text NOT NULL,
    -- velmora_trsp.exact_via_chains while the statement runs
    exact_via_chains bool NOT NULL DEFAULT false
);

-- Rounds below 1 are warm-up: run, checked, not reported.
CREATE TABLE bench_sample (
    query_id int NOT NULL REFERENCES bench_query,
    round    int NOT NULL,
    ms       float8 NOT NULL,
    result   bigint NOT NULL
);

-- The corner-to-corner vertex call as the first statement of a fresh
-- backend (ms): the engine's memory is all new to the process then.
CREATE TABLE bench_cold (
    side int NOT NULL REFERENCES bench_network,
    ms   float8 NOT NULL
);

-- Runs a statement and returns how long it took (ms).
CREATE FUNCTION bench_time(sql text) RETURNS float8
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    started timestamptz := clock_timestamp();
BEGIN
    EXECUTE sql;
    RETURN extract(epoch FROM clock_timestamp() - started)::float8 * 1000;
END
$$;

-- Peak resident memory of fresh backends (bytes), see bench_vm_hwm.
CREATE TABLE bench_memory (
    side   int,
    probe  text NOT NULL,
    bytes  bigint NOT NULL
);

CREATE VIEW bench_stats AS
SELECT q.id, q.side, n.edges, q.kind, q.threads, q.label,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY s.ms) AS median_ms,
       min(s.ms) AS min_ms, max(s.ms) AS max_ms, count(*) AS repetitions,
       min(s.result) AS result, min(s.result) = max(s.result) AS stable
FROM bench_query q
JOIN bench_network n USING (side)
JOIN bench_sample s ON s.query_id = q.id AND s.round >= 1
GROUP BY q.id, n.edges;

-- The backend's peak resident set so far (VmHWM), in bytes.  It counts the
-- shared buffer pages the backend touched, which is why the benchmark
-- compares a call with the read floor: both touch the same table pages.
CREATE FUNCTION bench_vm_hwm() RETURNS bigint
LANGUAGE sql VOLATILE AS $$
    SELECT (regexp_match(pg_read_file('/proc/self/status'), 'VmHWM:\s+(\d+) kB'))[1]::bigint * 1024
$$;

-- A random vertex within band rows and columns of one corner of the grid;
-- far_row and far_col pick the corner.  Draws from random(), so the
-- caller's setseed() fixes it.
CREATE FUNCTION bench_corner_vertex(side int, band int, far_row bool, far_col bool)
RETURNS int LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    grid_row int := floor(random() * band);
    grid_col int := floor(random() * band);
BEGIN
    IF far_row THEN grid_row := side - 1 - grid_row; END IF;
    IF far_col THEN grid_col := side - 1 - grid_col; END IF;
    RETURN grid_row * side + grid_col;
END
$$;

-- The part of a vertex call up to the engine: the edge query read into
-- records, renumbered and searched for the two vertices.  Vertex -1 is in
-- no network, so the call stops there with its "not found" error, before
-- it reads the restrictions.
CREATE FUNCTION bench_read_phase(edges_sql text) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM count(*) FROM turn_restrict_shortest_path_vertex(edges_sql, 0, -1, true, true);
    RAISE EXCEPTION 'a path to vertex -1 was found';
EXCEPTION WHEN invalid_parameter_value THEN
    RETURN 0;
END
$$;

-- Registers the measured statements of one loaded network: the vertex
-- function corner to corner and between random vertices near opposite
-- corners, the edge function from the middle of the first edge to the
-- middle of the last (both at a corner), the two floors, and the read
-- phase of a call with the read floor of its edge query alone.
CREATE FUNCTION bench_add_network(side int, seed float8, pairs int)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    edges_sql text := format('SELECT id, source, target, cost, reverse_cost FROM %I',
                             'edges_' || side);
    restrict_sql text := format('SELECT target_id, via_path, to_cost FROM %I',
                                'restrictions_' || side);
    vertex_call text := 'SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, %s, %s, true, true, %L)';
    edge_count int;
    last_vertex int := side * side - 1;
    band int := greatest(side / 5, 1);
    source_vertex int;
    target_vertex int;
    far_row bool;
    far_col bool;
BEGIN
    EXECUTE format('SELECT count(*) FROM %I', 'edges_' || side) INTO edge_count;
    INSERT INTO bench_network VALUES (side, edge_count, edges_sql, restrict_sql);

    INSERT INTO bench_query (side, kind, label, sql) VALUES
        (side, 'vertex_corner', format('vertex %s -> %s (corners)', 0, last_vertex),
         format(vertex_call, edges_sql, 0, last_vertex, restrict_sql));

    PERFORM setseed(seed);
    FOR k IN 0 .. pairs - 1 LOOP
        -- Pairs cross the grid along both diagonals, in both directions.
        far_row := k % 2 = 1;
        far_col := k % 4 IN (1, 2);
        source_vertex := bench_corner_vertex(side, band, far_row, far_col);
        target_vertex := bench_corner_vertex(side, band, NOT far_row, NOT far_col);
        INSERT INTO bench_query (side, kind, label, sql) VALUES
            (side, 'vertex_pair', format('vertex %s -> %s (random)', source_vertex, target_vertex),
             format(vertex_call, edges_sql, source_vertex, target_vertex, restrict_sql));
    END LOOP;

    INSERT INTO bench_query (side, kind, label, sql) VALUES
        (side, 'edge_corner', format('edge %s@0.5 -> %s@0.5 (corners)', 1, edge_count),
         format('SELECT count(*) FROM turn_restrict_shortest_path_edge(%L, %s, 0.5, %s, 0.5, true, true, %L)',
                edges_sql, 1, edge_count, restrict_sql)),
        (side, 'count_floor', 'count(*) over the edge query',
         format('SELECT count(*) FROM (%s) AS e', edges_sql)),
        (side, 'read_floor', 'read floor (edges + restrictions)',
         format('SELECT bench_read_floor(%L, true, %L)', edges_sql, restrict_sql)),
        (side, 'edge_floor', 'read floor (edges only)',
         format('SELECT bench_read_floor(%L, true, NULL)', edges_sql)),
        (side, 'read_phase', 'vertex call up to the engine (edges only)',
         format('SELECT bench_read_phase(%L)', edges_sql));
END
$$;

-- The same network as a table that lost every order (edges_<side>_shuffled:
-- random vertex and edge ids, rows in random order): its corner-to-corner
-- vertex call, between the shuffled ids of the two corners.
CREATE FUNCTION bench_add_shuffled(side int, start_vertex int, end_vertex int)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    INSERT INTO bench_query (side, kind, label, sql) VALUES
        (side, 'vertex_shuffled', format('vertex %s -> %s (corners, shuffled rows)', start_vertex, end_vertex),
         format('SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, %s, %s, true, true, %L)',
                format('SELECT id, source, target, cost, reverse_cost FROM %I', 'edges_' || side || '_shuffled'),
                start_vertex, end_vertex,
                format('SELECT target_id, via_path, to_cost FROM %I', 'restrictions_' || side || '_shuffled')));
END
$$;

-- One round: every registered statement once, timed in the backend.  The
-- starting point rotates with the round so that no statement always
-- follows the same one.
CREATE FUNCTION bench_round(round int) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    q record;
    started timestamptz;
    result bigint;
    total int := (SELECT count(*) FROM bench_query);
BEGIN
    FOR q IN SELECT id, sql, threads, exact_via_chains FROM bench_query ORDER BY (id + round) % total, id LOOP
        PERFORM set_config('velmora_trsp.max_threads', q.threads::text, false);
        PERFORM set_config('velmora_trsp.exact_via_chains', q.exact_via_chains::text, true);
        started := clock_timestamp();
        EXECUTE q.sql INTO result;
        INSERT INTO bench_sample
        VALUES (q.id, round, extract(epoch FROM clock_timestamp() - started)::float8 * 1000,
                result);
    END LOOP;
END
$$;
