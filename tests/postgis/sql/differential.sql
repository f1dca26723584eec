--
-- Differential: random points over West Oakland (longitude and latitude,
-- metres on the sphere) and over a synthetic grid (metres in the plane).
-- Every route between points must be the edge form called with the
-- snapped edges and positions, row for row; the route's LineString must be
-- as long as the travelled parts of length_m add up to, and its parts must
-- join end to start.
--
-- For each pair: the same rows, or the same error (no path, no edge near);
-- length and joins are checked where there is a route.
CREATE FUNCTION check_pairs(edges text, core_edges text, turns text, starts geometry[], ends geometry[],
                            geographic bool)
RETURNS TABLE (pairs int, routes int, different int, bad_length int, bad_joins int)
LANGUAGE plpgsql AS $$
DECLARE
    s snap_result;
    t snap_result;
    mine text;
    theirs text;
    travelled float8;
    line_length float8;
    joins bool;
BEGIN
    pairs := 0; routes := 0; different := 0; bad_length := 0; bad_joins := 0;
    FOR i IN 1 .. cardinality(starts) LOOP
        pairs := pairs + 1;
        s := (SELECT x FROM turn_restrict_snap(edges, starts[i], true) x);
        t := (SELECT x FROM turn_restrict_snap(edges, ends[i], true) x);
        BEGIN
            CREATE TEMP TABLE route ON COMMIT DROP AS
            SELECT * FROM turn_restrict_shortest_path_point(edges, starts[i], ends[i], true, true, turns);
            mine := (SELECT string_agg(format('%s %s %s', vertex_id, edge_id, cost), ',' ORDER BY path_seq) FROM route);
        EXCEPTION WHEN OTHERS THEN
            mine := SQLERRM;
        END;
        IF s.edge_id IS NULL OR t.edge_id IS NULL THEN
            -- Beyond 500 m of every street: the route must say so.
            theirs := format('turn_restrict_shortest_path_point(): %s point has no travellable edge within 500 m',
                             CASE WHEN s.edge_id IS NULL THEN 'start' ELSE 'end' END);
        ELSE
        BEGIN
            theirs := (SELECT string_agg(format('%s %s %s', e.vertex_id, e.edge_id, e.cost), ',')
                       FROM turn_restrict_shortest_path_edge(core_edges, s.edge_id, s.position, t.edge_id,
                                                             t.position, true, true, turns) e);
        EXCEPTION WHEN OTHERS THEN
            theirs := SQLERRM;
        END;
        END IF;
        IF mine IS DISTINCT FROM theirs THEN
            different := different + 1;
        END IF;
        IF to_regclass('pg_temp.route') IS NOT NULL THEN
            routes := routes + 1;
            -- The travelled share of each step, from the positions alone.
            SELECT sum(o.length_m * CASE
                       WHEN r.vertex_id = -1 AND n.vertex_id IS NULL THEN abs(t.position - s.position)
                       WHEN r.vertex_id = -1 THEN CASE WHEN n.vertex_id = o.target THEN 1 - s.position ELSE s.position END
                       WHEN n.path_seq IS NULL AND t.position NOT IN (0, 1) AND r.edge_id = t.edge_id THEN
                           CASE WHEN r.vertex_id = o.source THEN t.position ELSE 1 - t.position END
                       ELSE 1 END)
            INTO travelled
            FROM route r LEFT JOIN route n ON n.path_seq = r.path_seq + 1
            JOIN length_of o ON o.id = r.edge_id;
            line_length := (SELECT CASE WHEN geographic THEN ST_Length(ST_MakeLine(geom ORDER BY path_seq)::geography, false)
                                        ELSE ST_Length(ST_MakeLine(geom ORDER BY path_seq)) END FROM route);
            IF abs(line_length - travelled) > 1e-3 * travelled + 1e-6 THEN
                bad_length := bad_length + 1;
            END IF;
            joins := (SELECT coalesce(bool_and(ST_Equals(ST_EndPoint(a.geom), ST_StartPoint(b.geom))), true)
                      FROM route a JOIN route b ON b.path_seq = a.path_seq + 1 AND b.geom IS NOT NULL);
            IF NOT joins THEN
                bad_joins := bad_joins + 1;
            END IF;
            DROP TABLE route;
        END IF;
    END LOOP;
    RETURN NEXT;
END $$;

-- Random points over the bounding box of the streets, a few hundred
-- metres beyond it included (those have no edge within 500 m, or snap to
-- the network's outer edges).
SELECT setseed(0.18);
CREATE VIEW length_of AS SELECT id, source, target, length_m FROM osm_edges;
CREATE TABLE oakland_points AS
SELECT n, ST_SetSRID(ST_MakePoint(-122.309 + 0.019 * random(), 37.805 + 0.013 * random()), 4326) AS a,
          ST_SetSRID(ST_MakePoint(-122.309 + 0.019 * random(), 37.805 + 0.013 * random()), 4326) AS b
FROM generate_series(1, 80) n;
-- By travel time, as a car would go (the routes then differ from the shortest).
CREATE VIEW oakland_by_time AS
SELECT id, source, target, cost_s AS cost, reverse_cost_s AS reverse_cost, geom FROM osm_edges;
SELECT * FROM check_pairs('SELECT * FROM oakland_by_time',
    'SELECT id, source, target, cost, reverse_cost FROM oakland_by_time',
    'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL',
    ARRAY(SELECT a FROM oakland_points ORDER BY n), ARRAY(SELECT b FROM oakland_points ORDER BY n), true);

-- The batch over the first 6 x 6 points gives every pair the single call's rows.
SELECT count(DISTINCT path_id) AS paths,
       count(*) FILTER (WHERE NOT same) AS different_rows
FROM (SELECT b.path_id, (b.vertex_id, b.edge_id, b.cost, b.agg_cost, ST_AsEWKB(b.geom)) IS NOT DISTINCT FROM
             (r.vertex_id, r.edge_id, r.cost, r.agg_cost, ST_AsEWKB(r.geom)) AS same
      FROM turn_restrict_shortest_path_point('SELECT * FROM oakland_by_time',
               ARRAY(SELECT a FROM oakland_points WHERE n <= 6 ORDER BY n),
               ARRAY(SELECT b FROM oakland_points WHERE n <= 6 ORDER BY n), true, true) b
      LEFT JOIN LATERAL (SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM oakland_by_time',
               (SELECT a FROM oakland_points WHERE n = b.start_index),
               (SELECT p.b FROM oakland_points p WHERE p.n = b.end_index), true, true) x
               WHERE x.path_seq = b.path_seq) r ON true) c;

-- A 30 x 30 grid in metres whose streets bend halfway (so that positions
-- along the line and along the street differ from a straight segment's),
-- with random costs per direction, one-way (10%) and closed (3%)
-- streets, and forbidden and penalised turns.
CREATE TABLE grid (id int4 PRIMARY KEY, source int4, target int4, cost float8, reverse_cost float8,
                   length_m float8, geom geometry(LineString, 32610));
INSERT INTO grid (id, source, target, geom)
SELECT row_number() OVER (ORDER BY v, horizontal), v, v + CASE WHEN horizontal THEN 1 ELSE 30 END,
       ST_MakeLine(ARRAY[at(x * 80, y * 80),
                         at(x * 80 + CASE WHEN horizontal THEN 35 ELSE 9 END, y * 80 + CASE WHEN horizontal THEN 7 ELSE 41 END),
                         at(x * 80 + CASE WHEN horizontal THEN 80 ELSE 0 END, y * 80 + CASE WHEN horizontal THEN 0 ELSE 80 END)])
FROM (SELECT y * 30 + x + 1 AS v, x, y FROM generate_series(0, 29) x, generate_series(0, 29) y) g,
     (VALUES (true), (false)) h(horizontal)
WHERE (horizontal AND x < 29) OR (NOT horizontal AND y < 29);
UPDATE grid SET length_m = ST_Length(geom), cost = ST_Length(geom) * (1 + random()),
                reverse_cost = ST_Length(geom) * (1 + random());
UPDATE grid SET reverse_cost = -1 WHERE random() < 0.10;
UPDATE grid SET cost = -1, reverse_cost = -1 WHERE random() < 0.03;
CREATE INDEX ON grid USING gist (geom);
ANALYZE grid;
CREATE TABLE grid_turns AS
SELECT b.id AS target_id, a.id::text AS via_path, CASE WHEN random() < 0.5 THEN 1e15 ELSE 500 * random() END AS to_cost
FROM grid a JOIN grid b ON b.source IN (a.source, a.target) AND a.id <> b.id
WHERE random() < 0.05;
CREATE OR REPLACE VIEW length_of AS SELECT id, source, target, length_m FROM grid;
SELECT * FROM check_pairs('SELECT * FROM grid', 'SELECT id, source, target, cost, reverse_cost FROM grid',
    'SELECT * FROM grid_turns',
    ARRAY(SELECT at(2400 * random() - 50, 2400 * random() - 50) FROM generate_series(1, 120)),
    ARRAY(SELECT at(2400 * random() - 50, 2400 * random() - 50) FROM generate_series(1, 120)), false);
-- Points on vertices and at their lines' very ends.
SELECT * FROM check_pairs('SELECT * FROM grid', 'SELECT id, source, target, cost, reverse_cost FROM grid',
    'SELECT * FROM grid_turns',
    ARRAY(SELECT at(80 * floor(30 * random()), 80 * floor(30 * random())) FROM generate_series(1, 40)),
    ARRAY(SELECT at(80 * floor(30 * random()), 80 * floor(30 * random())) FROM generate_series(1, 40)), false);

-- A memory limit too small for the request ends it as the edge form's does.
SET velmora_trsp.max_memory = '64kB';
SELECT outcome($$SELECT count(*) FROM turn_restrict_shortest_path_point('SELECT * FROM grid',
    at(100, 100), at(2000, 2000), true, true)$$) LIKE '53200: path request needs more memory%' AS memory_limit;
RESET velmora_trsp.max_memory;
