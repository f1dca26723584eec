-- The A/B benchmark's tables and its round, loaded into its throwaway
-- cluster after driver.sql (for bench_time and bench_corner_vertex).  Each
-- build of the module has its own vertex function (ab_vertex_<build>) and
-- is called only from its own backend, a dblink connection of that name,
-- so that the two builds never share a process.

CREATE EXTENSION dblink;

-- One table of the grid in one row order (edges_<name>, restrictions_<name>).
CREATE TABLE ab_network (
    name         text PRIMARY KEY,
    edges_sql    text NOT NULL,
    restrict_sql text NOT NULL
);

-- A vertex call; its sql names the function as %s.
CREATE TABLE ab_case (
    id      serial PRIMARY KEY,
    network text NOT NULL REFERENCES ab_network,
    label   text NOT NULL,
    sql     text NOT NULL
);

CREATE TABLE ab_sample (
    run      int NOT NULL,
    case_id  int REFERENCES ab_case,
    network  text NOT NULL REFERENCES ab_network,
    build    text NOT NULL,  -- 'reference', 'checkout' or 'read floor'
    ms       float8 NOT NULL
);

-- The corner call and `pairs` random pairs (grid ids only: the shuffled
-- table has corners of its own and no pairs).
CREATE FUNCTION ab_add_network(name text, side int, start_vertex int, end_vertex int, pairs int)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    edges_sql text := format('SELECT id, source, target, cost, reverse_cost FROM %I', 'edges_' || name);
    restrict_sql text := format('SELECT target_id, via_path, to_cost FROM %I', 'restrictions_' || name);
    call text := 'SELECT count(*) FROM %%s(%L, %s, %s, true, true, %L)';
    band int := greatest(side / 5, 1);
    far_row bool;
    far_col bool;
    source_vertex int;
    target_vertex int;
BEGIN
    INSERT INTO ab_network VALUES (name, edges_sql, restrict_sql);
    INSERT INTO ab_case (network, label, sql) VALUES
        (name, format('vertex %s -> %s (corners)', start_vertex, end_vertex),
         format(call, edges_sql, start_vertex, end_vertex, restrict_sql));
    PERFORM setseed(0.5);
    FOR k IN 0 .. pairs - 1 LOOP
        far_row := k % 2 = 1;
        far_col := k % 4 IN (1, 2);
        source_vertex := bench_corner_vertex(side, band, far_row, far_col);
        target_vertex := bench_corner_vertex(side, band, NOT far_row, NOT far_col);
        INSERT INTO ab_case (network, label, sql) VALUES
            (name, format('vertex %s -> %s (random)', source_vertex, target_vertex),
             format(call, edges_sql, source_vertex, target_vertex, restrict_sql));
    END LOOP;
END
$$;

-- Both builds must give the same rows, bit for bit: a digest of each
-- call's rows with its costs in their shortest exact text.
CREATE FUNCTION ab_check() RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    c record;
    digest text[];
    b text;
BEGIN
    FOR c IN SELECT * FROM ab_case ORDER BY id LOOP
        digest := '{}';
        FOREACH b IN ARRAY ARRAY['reference', 'checkout'] LOOP
            digest := digest || (SELECT d FROM dblink(b, format(
                'SELECT md5(string_agg(concat_ws('','', vertex_id, edge_id, cost::text), '';'')) FROM (%s) r',
                replace(format(c.sql, 'ab_vertex_' || b), 'SELECT count(*) FROM', 'SELECT * FROM')))
                AS t(d text));
        END LOOP;
        IF digest[1] IS DISTINCT FROM digest[2] THEN
            RAISE EXCEPTION 'network %, %: the two builds give different rows', c.network, c.label;
        END IF;
    END LOOP;
END
$$;

-- One run: every call once per build, the two builds one right after the
-- other in an order that alternates from call to call and run to run, and
-- each network's read floor.
CREATE FUNCTION ab_round(run int) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    c record;
    n record;
    b text;
BEGIN
    FOR c IN SELECT * FROM ab_case ORDER BY id LOOP
        FOREACH b IN ARRAY CASE WHEN (run + c.id) % 2 = 0 THEN ARRAY['reference', 'checkout']
                                ELSE ARRAY['checkout', 'reference'] END LOOP
            INSERT INTO ab_sample
            SELECT run, c.id, c.network, b, ms
            FROM dblink(b, format('SELECT bench_time(%L)', format(c.sql, 'ab_vertex_' || b))) AS t(ms float8);
        END LOOP;
    END LOOP;
    FOR n IN SELECT * FROM ab_network ORDER BY name LOOP
        INSERT INTO ab_sample
        SELECT run, NULL, n.name, 'read floor',
               bench_time(format('SELECT bench_read_floor(%L, true, %L)', n.edges_sql, n.restrict_sql));
    END LOOP;
END
$$;

-- Per network and run: the calls' total time per build and the read floor.
CREATE VIEW ab_run AS
SELECT network, run,
       sum(ms) FILTER (WHERE build = 'checkout') AS checkout_ms,
       sum(ms) FILTER (WHERE build = 'reference') AS reference_ms,
       sum(ms) FILTER (WHERE build = 'read floor') AS floor_ms,
       count(*) FILTER (WHERE build = 'checkout') AS calls
FROM ab_sample WHERE run >= 1
GROUP BY network, run;
