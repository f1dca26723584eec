--
-- Routes between points on the small network: each step as the edge form
-- gives it, its total so far and the part travelled, in the direction of
-- travel (coordinates in metres from the grid's corner).
--
CREATE TABLE route_cases (name text, start_point geometry, end_point geometry, turns text);
INSERT INTO route_cases VALUES
    ('two-way to two-way, with the turns', at(50, 210), at(150, -5), 'SELECT * FROM turns'),
    ('the same without them', at(50, 210), at(150, -5), NULL),
    ('one-way 5 left forwards, back onto it round the block', at(195, 170), at(195, 190), NULL),
    ('along one-way 5 in its direction: one row', at(195, 170), at(195, 120), NULL),
    ('along two-way 1 backwards: one reversed row', at(80, 205), at(20, 205), NULL),
    ('onto one-way 9 only from vertex 5', at(150, -5), at(105, 60), NULL),
    ('from vertex 6 itself: no part of edge 5', at(200, 100), at(150, 95), NULL),
    ('to vertex 7 itself: the closing row', at(150, 95), at(0, 0), NULL),
    ('the loop, left forwards (the cheaper way)', at(300, 250), at(150, 205), NULL),
    ('the loop, entered at 3 and ended inside', at(150, 205), at(240, 245), NULL),
    ('next to 13 (closed both ways): from 10', at(280, 5), at(150, -5), NULL),
    ('the same point: one empty row', at(30, 210), at(30, 210), NULL);

SELECT c.name, t.step
FROM route_cases c,
     LATERAL (SELECT array_agg(r) AS rows FROM turn_restrict_shortest_path_point(
                  'SELECT * FROM streets', c.start_point, c.end_point, true, true, c.turns) r) p,
     LATERAL steps_text(p.rows) WITH ORDINALITY AS t(step, n)
ORDER BY c.name, t.n;

-- Each route is the edge form called with the snapped edges and positions.
SELECT c.name
FROM route_cases c,
     LATERAL turn_restrict_snap('SELECT * FROM streets', c.start_point, true) s,
     LATERAL turn_restrict_snap('SELECT * FROM streets', c.end_point, true) t
WHERE ARRAY(SELECT (r.vertex_id, r.edge_id, r.cost) FROM turn_restrict_shortest_path_point(
                'SELECT * FROM streets', c.start_point, c.end_point, true, true, c.turns) r ORDER BY r.path_seq)
      IS DISTINCT FROM
      ARRAY(SELECT (e.vertex_id, e.edge_id, e.cost) FROM turn_restrict_shortest_path_edge(
                'SELECT id, source, target, cost, reverse_cost FROM streets', s.edge_id, s.position,
                t.edge_id, t.position, true, true, c.turns) e);

-- The whole route as one LineString: its length is the sum of the parts,
-- the parts join end to start, and it starts and ends at the snapped points.
SELECT c.name, round(ST_Length(l.line)::numeric, 3) AS length,
       abs(ST_Length(l.line) - (SELECT sum(ST_Length(r.geom)) FROM turn_restrict_shortest_path_point(
               'SELECT * FROM streets', c.start_point, c.end_point, true, true, c.turns) r)) < 1e-9 AS sum_of_parts,
       (SELECT bool_and(ST_Equals(ST_EndPoint(a.geom), ST_StartPoint(b.geom)))
        FROM turn_restrict_shortest_path_point('SELECT * FROM streets', c.start_point, c.end_point, true, true, c.turns) a
        JOIN turn_restrict_shortest_path_point('SELECT * FROM streets', c.start_point, c.end_point, true, true, c.turns) b
          ON b.path_seq = a.path_seq + 1 AND b.geom IS NOT NULL) AS joined,
       ST_Equals(ST_StartPoint(l.line), s.snapped_point) AND ST_Equals(ST_EndPoint(l.line), t.snapped_point) AS ends
FROM route_cases c,
     LATERAL turn_restrict_snap('SELECT * FROM streets', c.start_point, true) s,
     LATERAL turn_restrict_snap('SELECT * FROM streets', c.end_point, true) t,
     LATERAL (SELECT turn_restrict_shortest_path_line('SELECT * FROM streets', c.start_point, c.end_point, true, true,
                                                      c.turns) AS line) l
ORDER BY c.name;

-- Many routes: every combination of a start and an end point, start order
-- first; each path's rows are those of the single call.  Points that snap
-- to the same place (the second and fourth start) share one search but
-- keep their own paths.
CREATE TABLE batch AS
SELECT * FROM turn_restrict_shortest_path_point('SELECT * FROM streets',
    ARRAY[at(50, 210), at(195, 170), at(300, 250), at(195, 170)], ARRAY[at(150, -5), at(195, 190), at(0, 0)],
    true, true, 'SELECT * FROM turns');
SELECT path_id, start_index, end_index, count(*) AS rows, round(max(agg_cost)::numeric, 2) AS total
FROM batch GROUP BY 1, 2, 3 ORDER BY 1;
SELECT b.path_id
FROM (SELECT DISTINCT path_id, start_index, end_index FROM batch) b
WHERE ARRAY(SELECT (x.path_seq, x.vertex_id, x.edge_id, x.cost, x.agg_cost, ST_AsEWKB(x.geom)) FROM batch x
            WHERE x.path_id = b.path_id ORDER BY x.path_seq)
      IS DISTINCT FROM
      ARRAY(SELECT (r.path_seq, r.vertex_id, r.edge_id, r.cost, r.agg_cost, ST_AsEWKB(r.geom))
            FROM turn_restrict_shortest_path_point('SELECT * FROM streets',
                (ARRAY[at(50, 210), at(195, 170), at(300, 250), at(195, 170)])[b.start_index],
                (ARRAY[at(150, -5), at(195, 190), at(0, 0)])[b.end_index], true, true,
                'SELECT * FROM turns') r ORDER BY r.path_seq);
-- A pair without a route gives no rows, the others are still answered:
-- taken one-way, nothing leads back from edge 12 to edge 1.
SELECT start_index, end_index, count(*)
FROM turn_restrict_shortest_path_point('SELECT id, source, target, cost, geom FROM streets',
    ARRAY[at(150, -5), at(50, 210)], ARRAY[at(50, 210), at(150, -5)], true, false)
GROUP BY 1, 2 ORDER BY 1, 2;

-- The edge form's settings apply: with exact via chains on, the chain
-- 1 -> 4 -> 9 is honoured as the edge form honours it, and the batch on 4
-- threads answers as on 1.
CREATE TABLE chain_turns (target_id int4, via_path text, to_cost float8);
INSERT INTO chain_turns VALUES (9, '4,1', 1e15), (8, '3', 50);
SET velmora_trsp.exact_via_chains = on;
SELECT ARRAY(SELECT (r.vertex_id, r.edge_id, r.cost) FROM turn_restrict_shortest_path_point(
           'SELECT * FROM streets', at(50, 210), at(150, -5), true, true, 'SELECT * FROM chain_turns') r)
       = ARRAY(SELECT (e.vertex_id, e.edge_id, e.cost) FROM turn_restrict_shortest_path_edge(
           'SELECT id, source, target, cost, reverse_cost FROM streets', 1, 0.5, 12, 0.5, true, true,
           'SELECT * FROM chain_turns') e) AS same_as_edge_form;
RESET velmora_trsp.exact_via_chains;
SET velmora_trsp.max_threads = 4;
SELECT count(*) = (SELECT count(*) FROM batch) AS same_rows,
       bool_and(EXISTS (SELECT 1 FROM batch b WHERE b.path_id = x.path_id AND b.path_seq = x.path_seq
                        AND b.edge_id = x.edge_id AND b.cost = x.cost AND ST_Equals(b.geom, x.geom)
                           IS NOT false)) AS same_paths
FROM turn_restrict_shortest_path_point('SELECT * FROM streets',
    ARRAY[at(50, 210), at(195, 170), at(300, 250), at(195, 170)], ARRAY[at(150, -5), at(195, 190), at(0, 0)],
    true, true, 'SELECT * FROM turns') x;
RESET velmora_trsp.max_threads;
