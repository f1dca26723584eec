--
-- Bad input: each case ends with a clear error and its SQLSTATE, never a
-- route.
--
SELECT c.name, outcome(c.statement)
FROM (VALUES
    ('NULL point', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', NULL::geometry, true)$$),
    ('NULL in an array', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', ARRAY[at(1, 1), NULL], true)$$),
    ('NULL start point', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', NULL, at(1, 1), true, true)$$),
    ('NULL edge query', $$SELECT * FROM turn_restrict_shortest_path_point(NULL, at(1, 1), at(1, 1), true, true)$$),
    ('NULL has_reverse_cost', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(1, 1), at(1, 1), true, NULL)$$),
    ('empty point', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', 'SRID=32610;POINT EMPTY', at(1, 1), true, true)$$),
    ('a line, not a point', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(1, 1), ST_MakeLine(at(1, 1), at(2, 2)), true, true)$$),
    ('NaN coordinate', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', ARRAY[at(1, 1), ST_SetSRID(ST_MakePoint('NaN', 4180000), 32610)], true)$$),
    ('infinite coordinate', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', ST_SetSRID(ST_MakePoint(550000, 'Infinity'), 32610), true)$$),
    ('point without SRID', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', ST_MakePoint(550000, 4180000), true)$$),
    ('edges without SRID', $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, reverse_cost, ST_SetSRID(geom, 0) AS geom FROM streets', at(1, 1), true)$$),
    ('no edge within 500 m', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(1, 1), at(900, 900), true, true)$$),
    ('no edge within 2 m', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets', ARRAY[at(10, 200), at(10, 203)], ARRAY[at(1, 1)], true, true, NULL, 2)$$),
    ('negative distance', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', at(1, 1), true, -1)$$),
    ('NaN distance', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', at(1, 1), true, 'NaN')$$),
    ('only closed edges near', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets WHERE id = 13 OR id = 1', at(290, 0), at(50, 200), true, true, NULL, 100)$$),
    ('no geom column', $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, reverse_cost FROM streets', at(1, 1), true)$$),
    ('geom of another type', $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, reverse_cost, ST_AsText(geom) AS geom FROM streets', at(1, 1), true)$$),
    ('geography geom', $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, reverse_cost, ST_Transform(geom, 4326)::geography AS geom FROM streets', at(1, 1), true)$$),
    ('points, not lines', $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, reverse_cost, ST_StartPoint(geom) AS geom FROM streets', at(1, 1), true)$$),
    ('a multi-line where the point snaps', $$SELECT * FROM turn_restrict_snap('SELECT id, source, target, cost, reverse_cost, CASE WHEN id = 11 THEN ST_Multi(geom) ELSE geom END AS geom FROM streets ORDER BY id', at(50, 5), true)$$),
    ('a route edge without geometry', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT id, source, target, cost, reverse_cost, CASE WHEN id <> 3 THEN geom END AS geom FROM streets', at(5, 50), at(50, 205), true, true)$$),
    ('a route with no path', $$SELECT * FROM turn_restrict_shortest_path_point('SELECT id, source, target, cost, geom FROM streets', at(150, -5), at(50, 210), true, false)$$),
    ('two-dimensional array', $$SELECT * FROM turn_restrict_snap('SELECT * FROM streets', ARRAY[[at(1, 1)], [at(2, 2)]], true)$$),
    ('an edge query error is the server''s', $$SELECT * FROM turn_restrict_snap('SELECT * FROM no_such_table', at(1, 1), true)$$)
) c(name, statement);

-- A point in another known SRID is transformed; an empty edge query has
-- nothing to snap to.
SELECT edge_id FROM turn_restrict_snap('SELECT * FROM streets', ST_Transform(at(30, 210), 3857), true);
SELECT point_index, edge_id FROM turn_restrict_snap('SELECT * FROM streets WHERE false', at(30, 210), true);
