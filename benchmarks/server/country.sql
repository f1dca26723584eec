-- The country-sized benchmark's tables and timing functions (country.sh),
-- loaded after driver.sql, whose bench_network, bench_time and
-- bench_vm_hwm it uses.  It times the corner-to-corner vertex call with and
-- without the grid's restrictions, with the block cache at its default and
-- raised to hold a whole request, against the read floor of the edges.

CREATE TABLE country_query (
    id    serial PRIMARY KEY,
    side  int NOT NULL REFERENCES bench_network,
    kind  text NOT NULL CHECK (kind IN ('edge_floor', 'plain', 'restricted')),
    -- velmora_trsp.memory_cache while it runs (NULL: the default)
    cache text,
    sql   text NOT NULL
);

CREATE TABLE country_sample (
    query_id int NOT NULL REFERENCES country_query,
    round    int NOT NULL,
    ms       float8 NOT NULL,
    result   bigint NOT NULL
);

-- A statement as the first of a fresh backend with the default settings:
-- its time, the backend's peak resident set after it (VmHWM), and its
-- private resident memory before and after it (RssAnon: the shared buffers
-- it touched left out), the latter once it is idle.
CREATE TABLE country_fresh (
    side      int NOT NULL REFERENCES bench_network,
    kind      text NOT NULL,
    ms        float8,
    peak      bigint NOT NULL,
    rss_before bigint,
    rss_after bigint
);

CREATE FUNCTION country_vm(field text) RETURNS bigint
LANGUAGE sql VOLATILE AS $$
    SELECT (regexp_match(pg_read_file('/proc/self/status'), field || ':\s+(\d+) kB'))[1]::bigint * 1024
$$;

CREATE FUNCTION country_add(side int, cache text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    n bench_network;
    call text := 'SELECT count(*) FROM turn_restrict_shortest_path_vertex(%L, 0, %s, true, true%s)';
    last_vertex int := side * side - 1;
BEGIN
    SELECT * INTO n FROM bench_network b WHERE b.side = country_add.side;
    INSERT INTO country_query (side, kind, cache, sql) VALUES
        (side, 'edge_floor', NULL, format('SELECT bench_read_floor(%L, true, NULL)', n.edges_sql)),
        (side, 'plain', NULL, format(call, n.edges_sql, last_vertex, '')),
        (side, 'plain', cache, format(call, n.edges_sql, last_vertex, '')),
        (side, 'restricted', NULL, format(call, n.edges_sql, last_vertex, format(', %L', n.restrict_sql))),
        (side, 'restricted', cache, format(call, n.edges_sql, last_vertex, format(', %L', n.restrict_sql)));
END
$$;

-- One round over every statement, the start rotating with the round.  A
-- statement runs twice and the second run is timed: the warm call is the
-- same call again in the same session, with that statement's setting.
CREATE FUNCTION country_round(round int) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    q record;
    started timestamptz;
    result bigint;
    total int := (SELECT count(*) FROM country_query);
BEGIN
    FOR q IN SELECT id, sql, cache FROM country_query ORDER BY (id + round) % total, id LOOP
        PERFORM set_config('velmora_trsp.memory_cache', coalesce(q.cache, '128MB'), false);
        EXECUTE q.sql INTO result;
        started := clock_timestamp();
        EXECUTE q.sql INTO result;
        INSERT INTO country_sample
        VALUES (q.id, round, extract(epoch FROM clock_timestamp() - started)::float8 * 1000, result);
    END LOOP;
    PERFORM set_config('velmora_trsp.memory_cache', '128MB', false);
END
$$;

-- The warm figures: medians of the timed rounds.
CREATE VIEW country_warm AS
SELECT q.side, n.edges, q.kind, q.cache,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY s.ms) AS ms,
       min(s.ms) AS min_ms, max(s.ms) AS max_ms, count(*) AS runs,
       min(s.result) = max(s.result) AS stable
FROM country_query q
JOIN bench_network n USING (side)
JOIN country_sample s ON s.query_id = q.id AND s.round >= 1
GROUP BY q.side, n.edges, q.kind, q.cache;

CREATE VIEW country_cold AS
SELECT f.side, f.kind,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY f.ms) AS ms,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY f.peak) AS peak,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY f.rss_before) AS rss_before,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY f.rss_after) AS rss_after,
       count(*) AS probes
FROM country_fresh f
GROUP BY f.side, f.kind;
