--
-- Snapping points to the nearest travellable edge: edge, position (0 at
-- the source), distance in metres, and the default of 500 m.
--
SELECT c.name, s.edge_id, round(s.position::numeric, 4) AS position, round(s.distance::numeric, 3) AS distance,
       ST_AsText(ST_Translate(s.snapped_point, -550000, -4180000)) AS on_edge
FROM (VALUES
    ('inside a two-way street',                    at(30, 210)),
    ('inside a one-way street',                    at(195, 170)),
    ('on vertex 6: the lowest id there, at 1',     at(200, 100)),
    ('on vertex 1: edge 1 at its source',          at(0, 200)),
    ('nearest is 13, closed both ways: not it',    at(280, 5)),
    ('inside the loop: measured along its line',   at(300, 250)),
    ('beside the loop''s first segment',           at(240, 250)),
    ('499 m away: still a match',                  at(-499, 150)),
    ('501 m away: none',                           at(-501, 150)),
    ('equally near 1 and 3: the lower id',         at(-10, 210))
) c(name, point), turn_restrict_snap('SELECT * FROM streets', c.point, true) s;

-- The array form: one row per point in array order, NULLs where nothing is near.
SELECT point_index, edge_id, round(position::numeric, 4) AS position, round(distance::numeric, 3) AS distance
FROM turn_restrict_snap('SELECT * FROM streets', ARRAY[at(30, 210), at(5000, 0), at(130, 95)], true, 10);

-- Without reverse costs a network is one-way; closed means cost < 0.
-- A query that closes edge 1 moves the snap to the next edge.
SELECT c.name, s.edge_id, round(s.position::numeric, 4) AS position
FROM (VALUES
    ('one-way network', 'SELECT id, source, target, cost, geom FROM streets', false),
    ('edge 1 closed', 'SELECT id, source, target, CASE WHEN id = 1 THEN -1 ELSE cost END AS cost, CASE WHEN id = 1 THEN -1 ELSE reverse_cost END AS reverse_cost, geom FROM streets', true),
    ('any query, not only a table', 'SELECT * FROM streets WHERE id IN (3, 4) UNION ALL SELECT * FROM streets WHERE id = 6', true)
) c(name, edges, reverse), turn_restrict_snap(c.edges, at(30, 150), c.reverse) s;

-- A point in another SRID is transformed: the same place in longitude and
-- latitude snaps to the same edge and position.
SELECT s.edge_id, round(s.position::numeric, 4) AS position, round(s.distance::numeric, 2) AS distance
FROM turn_restrict_snap('SELECT * FROM streets', ST_Transform(at(130, 95), 4326), true) s;

-- In longitude and latitude distances are metres on the sphere: a point
-- moved 20 m north of an edge's middle is 20 m from it (or less, from
-- another), and the position is the fraction of the edge's length_m.
WITH e AS (SELECT id, geom, length_m FROM osm_edges WHERE cost >= 0 AND ST_NPoints(geom) > 3 ORDER BY id LIMIT 5),
moved AS (SELECT e.*, ST_Project(ST_LineInterpolatePoint(geom, 0.5)::geography, 20, 0)::geometry AS p FROM e)
SELECT m.id = s.edge_id OR s.distance < 20 AS nearest, round(s.distance::numeric, 1) <= 20.0 AS within,
       abs(s.position - ST_Length(ST_LineSubstring(g.geom, 0, s.line_position)::geography, false)
                        / ST_Length(g.geom::geography, false)) < 1e-9 AS position_in_metres
FROM moved m, turn_restrict_snap('SELECT * FROM osm_edges', m.p, true) s
JOIN osm_edges g ON g.id = s.edge_id ORDER BY m.id;

-- The nearest in metres, not in degrees: east-west degrees are shorter
-- here, so an edge 0.0001 deg north (11.1 m) is farther than one 0.00012
-- deg east (10.5 m).
CREATE TABLE degrees_apart (id int4, source int4, target int4, cost float8, reverse_cost float8, geom geometry);
INSERT INTO degrees_apart VALUES
    (1, 1, 2, 1, 1, 'SRID=4326;LINESTRING(-122.3 37.8001, -122.2999 37.8001)'),
    (2, 3, 4, 1, 1, 'SRID=4326;LINESTRING(-122.29987 37.7999, -122.29987 37.8001)');
SELECT edge_id, round(distance::numeric, 2) AS distance
FROM turn_restrict_snap('SELECT * FROM degrees_apart', 'SRID=4326;POINT(-122.29999 37.8)'::geometry, true);

-- Snapping many points uses the GiST index on geom through the query as
-- written: index scans for every point, and no more than the first few
-- rows read by sequential scans (the checks of the geom column).
SELECT pg_stat_force_next_flush();
CREATE TEMP TABLE before_snap AS
SELECT (SELECT idx_scan FROM pg_stat_user_indexes WHERE indexrelname = 'osm_edges_geom_idx') AS idx_scan,
       (SELECT seq_tup_read FROM pg_stat_user_tables WHERE relname = 'osm_edges') AS seq_tup_read;
SELECT count(edge_id) AS snapped
FROM turn_restrict_snap('SELECT * FROM osm_edges',
    ARRAY(SELECT ST_SetSRID(ST_MakePoint(-122.31 + 0.0004 * i, 37.81 - 0.0002 * i), 4326)
          FROM generate_series(1, 50) i), true);
SELECT pg_stat_force_next_flush();
SELECT (SELECT idx_scan FROM pg_stat_user_indexes WHERE indexrelname = 'osm_edges_geom_idx') - b.idx_scan >= 50
           AS index_scans_per_point,
       (SELECT seq_tup_read FROM pg_stat_user_tables WHERE relname = 'osm_edges') - b.seq_tup_read < 10
           AS no_full_scan
FROM before_snap b;
