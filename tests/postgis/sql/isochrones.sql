--
-- What can be reached from a point: turn_restrict_reached_edges (the
-- core's driving distance from the snapped point, each traversal's reached
-- part as a line) and turn_restrict_isochrones (one polygon per budget).
--
-- Bad input: each case a clear error and its SQLSTATE.
SELECT c.name, outcome(c.statement)
FROM (VALUES
    ('NULL start point', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', NULL, ARRAY[60], true, true)$$),
    ('NULL budgets', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), NULL, true, true)$$),
    ('NULL edge query', $$SELECT * FROM turn_restrict_reached_edges(NULL, at(30, 200), 60, true, true)$$),
    ('NULL max_cost', $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 200), NULL, true, true)$$),
    ('NULL directed', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60], NULL, true)$$),
    ('NULL budget', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60, NULL], true, true)$$),
    ('negative budget', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60, 120, -1], true, true)$$),
    ('NaN budget', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY['NaN'::float8], true, true)$$),
    ('two-dimensional budgets', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[[60], [120]], true, true)$$),
    ('negative max_cost', $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 200), -1, true, true)$$),
    ('NaN max_cost', $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 200), 'NaN', true, true)$$),
    ('buffer_width 0', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60], true, true, NULL, 500, 0)$$),
    ('negative buffer_width', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60], true, true, NULL, 500, -5)$$),
    ('NaN buffer_width', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60], true, true, NULL, 500, 'NaN')$$),
    ('infinite buffer_width', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60], true, true, NULL, 500, 'Infinity')$$),
    ('NULL buffer_width', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[60], true, true, NULL, 500, NULL)$$),
    ('no edge within 500 m', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', at(900, 900), ARRAY[60], true, true)$$),
    ('no edge within 2 m', $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 205), 60, true, true, NULL, 2)$$),
    ('negative max_distance', $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 200), 60, true, true, NULL, -1)$$),
    ('a line, not a point', $$SELECT * FROM turn_restrict_isochrones('SELECT * FROM streets', ST_MakeLine(at(1, 1), at(2, 2)), ARRAY[60], true, true)$$),
    ('a reached multi-line', $$SELECT * FROM turn_restrict_reached_edges('SELECT id, source, target, cost, reverse_cost, CASE WHEN id = 2 THEN ST_Multi(geom) ELSE geom END AS geom FROM streets ORDER BY id', at(30, 200), 150, true, true)$$),
    ('the core''s errors pass through', $$SELECT * FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 200), 60, true, true, 'SELECT 1 AS target_id')$$)
) c(name, statement);

-- An empty list of budgets gives no polygons; a budget of 0 the start
-- point's own circle; equal budgets the same polygon, in array order.
SELECT count(*) AS polygons FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), '{}', true, true);
SELECT budget_index, budget, GeometryType(geom),
       ST_Equals(geom, ST_Buffer(at(30, 200), 20)) AS start_circle
FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 200), ARRAY[0], true, true);
SELECT i.budget_index, i.budget, ST_Equals(i.geom, first_value(i.geom) OVER (ORDER BY i.budget_index)) AS same
FROM turn_restrict_isochrones('SELECT * FROM streets', at(30, 203), ARRAY[150, 150], true, true) i;

-- From 30 m along edge 1 (position 0.3) within 150: both ways out of the
-- point, the forbidden turn 1 -> 4 keeps edge 4 from being begun at
-- vertex 2 (it is reached from 5 instead, 2 -> 5 being 4 backwards), and
-- the one-way edge 5 is left at 3 only forwards.  Each part runs from
-- where its traversal starts, cut where the budget ends.
SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost, r.end_cost, round(r.fraction::numeric, 3) AS fraction,
       ST_AsText(ST_Translate(r.geom, -550000, -4180000), 2) AS part
FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 203), 150, true, true,
                                 'SELECT * FROM turns') r;
-- Without the restrictions edge 4 is begun at 2.
SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost
FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 203), 150, true, true) r
WHERE r.edge_id = 4;
-- The settings apply: turning back onto the edge just travelled adds the
-- traversals that begin with a u-turn; a memory limit too small ends the
-- call as the core's does.
CREATE TEMP TABLE no_turning_back AS
SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost
FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 203), 150, true, true, 'SELECT * FROM turns') r;
SET velmora_trsp.u_turns = everywhere;
SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost
FROM turn_restrict_reached_edges('SELECT * FROM streets', at(30, 203), 150, true, true, 'SELECT * FROM turns') r
EXCEPT ALL SELECT * FROM no_turning_back;
RESET velmora_trsp.u_turns;
SET velmora_trsp.max_memory = '64kB';
SELECT outcome($$SELECT * FROM turn_restrict_isochrones('SELECT * FROM grid', at(100, 100), ARRAY[5000], true, true)$$)
       LIKE '53200: path request needs more memory%' AS memory_limit;
RESET velmora_trsp.max_memory;

-- The rules, for one start and a list of budgets:
--  - the reached edges are the core's driving distance from the snapped
--    point, row for row (different);
--  - each part is as long as its share of the edge (bad_length) and
--    starts at the vertex it leaves or at the point (bad_start);
--  - every vertex of every part, and its middle, lies in the budget's
--    isochrone (samples, outside);
--  - the isochrone lies within 1.5 buffer widths of the reached parts
--    (not_tight: it is no larger than the reach);
--  - it covers the isochrone of the next smaller budget (not_nested).
-- The isochrones come from one call with every budget; the reached edges
-- from one call per budget.
CREATE FUNCTION check_reach(edges text, core_edges text, turns text, point geometry, budgets float8[],
                            width float8)
RETURNS TABLE (budget float8, traversals int, different int, bad_length int, bad_start int, samples int,
               outside int, not_tight bool, not_nested bool)
LANGUAGE plpgsql AS $$
DECLARE
    s snap_result := (SELECT x FROM turn_restrict_snap(edges, point, true) x);
    geographic bool := _trsp_geographic(ST_SRID(s.snapped_point));
    polygons isochrone_result[] := ARRAY(SELECT i FROM turn_restrict_isochrones(edges, point, budgets, true, true,
                                                                                turns, 500, width) i);
    previous geometry;
    b record;
BEGIN
    IF cardinality(polygons) <> cardinality(budgets) THEN
        RAISE EXCEPTION 'expected % polygons, got %', cardinality(budgets), cardinality(polygons);
    END IF;
    FOR b IN SELECT p.* FROM unnest(polygons) p ORDER BY p.budget, p.budget_index LOOP
        budget := b.budget;
        EXECUTE format($q$
            WITH mine AS (SELECT * FROM turn_restrict_reached_edges(%1$L, $1, $2, true, true, %3$L)),
            theirs AS (SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost, r.end_cost, r.fraction
                       FROM turn_restrict_driving_distance(%2$L, ARRAY[$3], ARRAY[$4], $2, true, true, %3$L) r),
            lines AS (SELECT q.id, q.geom FROM (%1$s) q WHERE q.id IN (SELECT edge_id FROM mine)),
            checked AS (
                SELECT m.*, abs(length_of(m.geom, $5) - length_of(l.geom, $5) * m.fraction *
                                CASE WHEN m.from_vertex <> -1 THEN 1 WHEN m.forward THEN 1 - $4 ELSE $4 END) AS length_error,
                       ST_Distance(ST_StartPoint(m.geom), CASE WHEN m.from_vertex = -1 THEN $6
                                                               WHEN m.forward THEN ST_StartPoint(l.geom)
                                                               ELSE ST_EndPoint(l.geom) END) AS start_error,
                       length_of(l.geom, $5) AS edge_length
                FROM mine m JOIN lines l ON l.id = m.edge_id),
            samples AS (SELECT d.geom AS pt FROM mine m, ST_DumpPoints(m.geom) d
                        UNION ALL SELECT ST_LineInterpolatePoint(m.geom, 0.5) FROM mine m)
            SELECT (SELECT count(*) FROM mine)::int,
                   (SELECT count(*) FROM ((SELECT edge_id, forward, from_vertex, start_cost, end_cost, fraction FROM mine
                                           EXCEPT ALL SELECT * FROM theirs)
                                          UNION ALL (SELECT * FROM theirs EXCEPT ALL
                                                     SELECT edge_id, forward, from_vertex, start_cost, end_cost, fraction
                                                     FROM mine)) d)::int,
                   (SELECT count(*) FROM checked WHERE length_error > 1e-4 * edge_length + 1e-6)::int,
                   (SELECT count(*) FROM checked WHERE start_error > 1e-9)::int,
                   (SELECT count(*) FROM samples)::int,
                   (SELECT count(*) FROM samples WHERE NOT ST_Covers($7, pt))::int,
                   NOT ST_Covers(_trsp_buffer(ST_Collect($6, (SELECT ST_Collect(geom) FROM mine)), 1.5 * $8, $5), $7)
            $q$, edges, core_edges, turns)
        INTO traversals, different, bad_length, bad_start, samples, outside, not_tight
        USING point, b.budget, s.edge_id, s.position, geographic, s.snapped_point, b.geom, width;
        not_nested := previous IS NOT NULL AND NOT ST_Covers(b.geom, previous);
        previous := b.geom;
        RETURN NEXT;
    END LOOP;
END $$;
CREATE FUNCTION length_of(g geometry, geographic bool) RETURNS float8 LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN geographic THEN ST_Length(g::geography, false) ELSE ST_Length(g) END $$;

-- The small network, from a point inside an edge and from a vertex, the
-- budgets out of order.
SELECT * FROM check_reach('SELECT * FROM streets', 'SELECT id, source, target, cost, reverse_cost FROM streets',
    'SELECT * FROM turns', at(30, 203), ARRAY[250, 0, 50, 120, 1000, 'Infinity']::float8[], 1);
SELECT * FROM check_reach('SELECT * FROM streets', 'SELECT id, source, target, cost, reverse_cost FROM streets',
    'SELECT * FROM turns', at(100, 100), ARRAY[75, 150], 5);

-- West Oakland by travel time with the map's restrictions: the demo's
-- coordinate and two more, for 1, 2 and 3 minutes, with a narrow buffer
-- (a missing part shows) and the default one.
CREATE VIEW oakland_reach AS
SELECT id, source, target, cost_s AS cost, reverse_cost_s AS reverse_cost, geom FROM osm_edges;
SELECT p.name, c.*
FROM (VALUES ('demo point', 'SRID=4326;POINT(-122.2990 37.8064)'::geometry, 2),
             ('demo point', 'SRID=4326;POINT(-122.2990 37.8064)'::geometry, 20),
             ('north', 'SRID=4326;POINT(-122.3017 37.8101)'::geometry, 2),
             ('west', 'SRID=4326;POINT(-122.3060 37.8090)'::geometry, 2)) p(name, point, width),
     check_reach('SELECT * FROM oakland_reach', 'SELECT id, source, target, cost, reverse_cost FROM oakland_reach',
                 'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL',
                 p.point, ARRAY[60, 120, 180], p.width) c;

-- The bent grid of the differential test (restrictions, one-way and
-- closed streets), from random points.
SELECT setseed(0.77);
SELECT count(*) AS budgets, sum(c.traversals) > 0 AS reached, sum(c.different) AS different,
       sum(c.bad_length) AS bad_length, sum(c.bad_start) AS bad_start, sum(c.outside) AS outside,
       bool_or(c.not_tight) AS not_tight, bool_or(c.not_nested) AS not_nested
FROM generate_series(1, 6) n,
     check_reach('SELECT * FROM grid', 'SELECT id, source, target, cost, reverse_cost FROM grid',
                 'SELECT * FROM grid_turns', at(2300 * random(), 2300 * random()),
                 ARRAY[100 + 400 * random(), 500 + 1000 * random(), 2000 * random()], 3) c;
