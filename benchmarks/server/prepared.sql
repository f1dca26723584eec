-- The prepared-network benchmark's tables and timing functions, loaded
-- into its throwaway cluster after CREATE EXTENSION velmora_trsp (see
-- prepared.sh).  As in driver.sql, every time is taken inside the backend
-- with clock_timestamp(), so client round trips stay out of the figures.

-- The statements timed once per round, each returning one bigint.
-- setup_sql runs untimed before each run (dropping what the timed
-- statement creates).
CREATE TABLE prep_query (
    id        serial PRIMARY KEY,
    kind      text NOT NULL UNIQUE CHECK (kind IN ('reading_corner', 'plain_corner', 'landmark_corner',
                                                   'matrix', 'prepare')),
    label     text NOT NULL,
    sql       text NOT NULL,
    setup_sql text,
    -- velmora_trsp.landmarks while the statement runs
    landmarks bool NOT NULL DEFAULT false
);

-- Rounds below 1 are warm-up: run, checked, not reported.
CREATE TABLE prep_sample (
    query_id int NOT NULL REFERENCES prep_query,
    round    int NOT NULL,
    ms       float8 NOT NULL,
    result   bigint NOT NULL
);

-- The random vertex pairs routed on the prepared network, each as a call
-- of its own, with landmarks on and off.
CREATE TABLE prep_pair (
    id     int PRIMARY KEY,
    source int NOT NULL,
    target int NOT NULL
);

CREATE TABLE prep_pair_sample (
    pair_id   int NOT NULL REFERENCES prep_pair,
    landmarks bool NOT NULL,
    round     int NOT NULL,
    ms        float8 NOT NULL,
    path_rows bigint NOT NULL,
    -- the route's total: the sum of its rows' costs (NULL: no route)
    total     float8
);

-- The memory of 32 idle sessions after the calls of one workload (see
-- prepared.sh): the backends' private memory without the network's
-- mapping, that mapping's private pages, and the page cache of the
-- network's file.
CREATE TABLE prep_memory (
    workload       text NOT NULL CHECK (workload IN ('idle', 'landmarks', 'plain', 'reading')),
    memory_cache   text NOT NULL,
    sessions       int NOT NULL,
    private_bytes  bigint NOT NULL,
    mapping_bytes  bigint NOT NULL,
    page_cache     bigint NOT NULL,
    PRIMARY KEY (workload, memory_cache)
);

CREATE VIEW prep_stats AS
SELECT q.id, q.kind, q.label,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY s.ms) AS median_ms,
       min(s.ms) AS min_ms, max(s.ms) AS max_ms, count(*) AS repetitions,
       min(s.result) AS result, min(s.result) = max(s.result) AS stable
FROM prep_query q
JOIN prep_sample s ON s.query_id = q.id AND s.round >= 1
GROUP BY q.id;

-- Each pair's median in both modes, and their ratio.
CREATE VIEW prep_pair_stats AS
SELECT pair_id,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY ms) FILTER (WHERE landmarks) AS landmarks_ms,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY ms) FILTER (WHERE NOT landmarks) AS plain_ms
FROM prep_pair_sample
WHERE round >= 1
GROUP BY pair_id;

-- Distinct random vertices of the side x side grid (ids row * side + col),
-- drawn from random(), so the caller's setseed() fixes them.
CREATE FUNCTION prep_random_vertices(side int, how_many int) RETURNS int[]
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    picked int[] := '{}';
    vertex int;
BEGIN
    WHILE cardinality(picked) < how_many LOOP
        vertex := floor(random() * side * side);
        IF NOT vertex = ANY (picked) THEN
            picked := picked || vertex;
        END IF;
    END LOOP;
    RETURN picked;
END
$$;

-- The route between two vertices on the prepared network, as row count
-- and total: one text for the rounds and the sessions.
CREATE FUNCTION prep_route_sql(network text, source int, target int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT format('SELECT count(*), sum(cost) FROM turn_restrict_shortest_path_vertex(%L::prepared_network, %s, %s)',
                  network, source, target)
$$;

-- The same route as a reading call on the grid's tables.
CREATE FUNCTION prep_reading_route_sql(side int, source int, target int) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT format('SELECT count(*), sum(cost) FROM turn_restrict_shortest_path_vertex(%L, %s, %s, true, true, %L)',
                  format('SELECT id, source, target, cost, reverse_cost FROM %I', 'edges_' || side),
                  source, target,
                  format('SELECT target_id, via_path, to_cost FROM %I', 'restrictions_' || side))
$$;

-- Registers the timed statements on the grid edges_<side> with its
-- restrictions, prepared as network: the reading call corner to corner
-- (the reference of every ratio), the same route on the network with
-- landmarks off and on, the cost matrix of matrix_size random vertices on
-- the network, and preparing the grid again (as prepared_timed); and
-- pair_count random vertex pairs.
CREATE FUNCTION prep_add_statements(side int, seed float8, network text, pair_count int, matrix_size int)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    edges_sql text := format('SELECT id, source, target, cost, reverse_cost FROM %I', 'edges_' || side);
    restrict_sql text := format('SELECT target_id, via_path, to_cost FROM %I', 'restrictions_' || side);
    last_vertex int := side * side - 1;
    corner_call text := format('SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L::prepared_network, 0, %s)',
                               network, last_vertex);
    pair int[];
BEGIN
    PERFORM setseed(seed);
    INSERT INTO prep_query (kind, label, sql, setup_sql, landmarks) VALUES
        ('reading_corner', format('reading call, vertex 0 -> %s', last_vertex),
         format('SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, 0, %s, true, true, %L)',
                edges_sql, last_vertex, restrict_sql), NULL, false),
        ('plain_corner', format('prepared, vertex 0 -> %s, landmarks off', last_vertex), corner_call, NULL, false),
        ('landmark_corner', format('prepared, vertex 0 -> %s, landmarks on', last_vertex), corner_call, NULL, true),
        ('matrix', format('prepared, cost matrix of %s random vertices, 1 thread', matrix_size),
         format('SELECT count(*) FROM turn_restrict_cost_matrix(%L::prepared_network, %L::int4[])',
                network, prep_random_vertices(side, matrix_size)), NULL, false),
        ('prepare', 'turn_restrict_prepare_network (default landmarks)',
         format('SELECT count(*) FROM turn_restrict_prepare_network(%L, %L, %L)',
                'prepared_timed', edges_sql, restrict_sql),
         $q$SELECT turn_restrict_drop_network('prepared_timed', true)$q$, false);
    FOR k IN 1 .. pair_count LOOP
        pair := prep_random_vertices(side, 2);
        INSERT INTO prep_pair VALUES (k, pair[1], pair[2]);
    END LOOP;
END
$$;

-- One round: every statement once, starting one later each round, then
-- every pair with landmarks on and off, in an order that alternates.
CREATE FUNCTION prep_round(round int, network text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    q record;
    p record;
    landmarks bool;
    started timestamptz;
    result bigint;
    total float8;
    statements int := (SELECT count(*) FROM prep_query);
    pairs int := (SELECT count(*) FROM prep_pair);
BEGIN
    PERFORM set_config('velmora_trsp.max_threads', '1', false);
    FOR q IN SELECT * FROM prep_query ORDER BY (id + round) % statements, id LOOP
        IF q.setup_sql IS NOT NULL THEN
            EXECUTE q.setup_sql;
        END IF;
        PERFORM set_config('velmora_trsp.landmarks', q.landmarks::text, false);
        started := clock_timestamp();
        EXECUTE q.sql INTO result;
        INSERT INTO prep_sample
        VALUES (q.id, round, extract(epoch FROM clock_timestamp() - started)::float8 * 1000, result);
    END LOOP;
    FOR p IN SELECT * FROM prep_pair ORDER BY (id + round) % pairs, id LOOP
        FOREACH landmarks IN ARRAY CASE WHEN (p.id + round) % 2 = 0 THEN ARRAY[true, false]
                                        ELSE ARRAY[false, true] END LOOP
            PERFORM set_config('velmora_trsp.landmarks', landmarks::text, false);
            started := clock_timestamp();
            EXECUTE prep_route_sql(network, p.source, p.target) INTO result, total;
            INSERT INTO prep_pair_sample
            VALUES (p.id, landmarks, round, extract(epoch FROM clock_timestamp() - started)::float8 * 1000,
                    result, total);
        END LOOP;
    END LOOP;
END
$$;

-- The pairs whose total was not the same in every run of both modes, and
-- the statements whose result changed between rounds: each a line of
-- text, none when all is well.
CREATE FUNCTION prep_mismatches() RETURNS SETOF text
LANGUAGE sql STABLE AS $$
    SELECT format('pair %s (%s -> %s): totals %s', p.id, p.source, p.target,
                  string_agg(DISTINCT format('%s with landmarks %s', coalesce(s.total::text, 'none'),
                                             CASE WHEN s.landmarks THEN 'on' ELSE 'off' END), ', '))
    FROM prep_pair p JOIN prep_pair_sample s ON s.pair_id = p.id
    GROUP BY p.id
    HAVING count(DISTINCT coalesce(s.total::text, 'none')) > 1
    UNION ALL
    SELECT format('statement "%s": results %s', q.label, string_agg(DISTINCT s.result::text, ', '))
    FROM prep_query q JOIN prep_sample s ON s.query_id = q.id
    GROUP BY q.id
    HAVING count(DISTINCT s.result) > 1
$$;
