-- The demo's picture: the street network of osm_edges in grey (one-way
-- streets with arrows), route 1 and route 2 of route_steps in two colours,
-- the turn in table forbidden, the trip's two corners, the isochrones of
-- corner A (table isochrones) under the streets, the route between the
-- two places of table places (point_route, its first and last streets in
-- part), street names, a legend and the map data credit.  Returns one row:
-- an SVG document.
-- The view is the extent of the junctions (and the two places) with a
-- margin; the long ends of the ways that leave the extract run off the
-- picture's edge.
CREATE FUNCTION pg_temp.svg_text(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT replace(replace(replace(t, '&', '&amp;'), '<', '&lt;'), '>', '&gt;') $$;

WITH
ends AS (SELECT source AS v FROM osm_edges UNION ALL SELECT target FROM osm_edges),
junctions AS (SELECT v FROM ends GROUP BY v HAVING count(*) >= 3),
extent AS (
    SELECT ST_XMin(b) AS x0, ST_XMax(b) AS x1, ST_YMin(b) AS y0, ST_YMax(b) AS y1
    FROM (SELECT ST_Extent(g) AS b
          FROM (SELECT geom AS g FROM osm_vertices WHERE id IN (SELECT v FROM junctions)
                UNION ALL SELECT p FROM places, LATERAL (VALUES (a), (b)) v(p)
                WHERE EXISTS (SELECT FROM point_route)) pts) e),
-- Pixels: 960 wide, north up, metres the same both ways; 56 px of title on top.
frame AS (
    SELECT lon0, lat1, k * c AS kx, k AS ky, 960.0 AS width, (lat1 - lat0) * k AS map_height
    FROM (SELECT x0 - 0.12 * (x1 - x0) AS lon0, x1 + 0.12 * (x1 - x0) AS lon1,
                 y0 - 0.12 * (y1 - y0) AS lat0, y1 + 0.12 * (y1 - y0) AS lat1,
                 cos(radians((y0 + y1) / 2)) AS c FROM extent) m,
         LATERAL (SELECT 960.0 / ((lon1 - lon0) * c) AS k) s),
-- ST_AsSVG writes y negated, so the geometry carries -y.
px AS (
    SELECT e.*, ST_Affine(e.geom, f.kx, 0, 0, f.ky, -f.kx * f.lon0, -f.ky * f.lat1 - 56) AS g
    FROM osm_edges e, frame f),
-- What the companion extension answered, in the same pixels.
shapes AS (
    SELECT s.kind, s.ord, ST_Affine(s.geom, f.kx, 0, 0, f.ky, -f.kx * f.lon0, -f.ky * f.lat1 - 56) AS g
    FROM frame f, (SELECT 'area' AS kind, minutes AS ord, geom FROM isochrones
                   UNION ALL SELECT 'route', step, geom FROM point_route
                   UNION ALL SELECT 'place', 1, a FROM places WHERE EXISTS (SELECT FROM point_route)
                   UNION ALL SELECT 'place', 2, b FROM places WHERE EXISTS (SELECT FROM point_route)) s),
area_colour AS (SELECT * FROM (VALUES (1, '#c9e4b4'), (2, '#dcefcd'), (3, '#ecf6e4')) c(minutes, colour)),
areas AS (
    SELECT string_agg(format('<path d="%s" fill="%s"/>', ST_AsSVG(s.g, 0, 1), c.colour), E'\n' ORDER BY s.ord DESC) AS svg
    FROM shapes s JOIN area_colour c ON c.minutes = s.ord WHERE s.kind = 'area'),
place_route AS (
    SELECT string_agg(format('<path d="%s"/>', ST_AsSVG(g, 0, 1)), E'\n' ORDER BY ord) AS svg
    FROM shapes WHERE kind = 'route'),
place_marks AS (
    SELECT string_agg(format('<circle cx="%1$s" cy="%2$s" r="9"/><text x="%1$s" y="%3$s" class="mark">%4$s</text>',
                             round(ST_X(g)::numeric, 1), round(-ST_Y(g)::numeric, 1), round(-ST_Y(g)::numeric + 4.5, 1),
                             CASE ord WHEN 1 THEN 'P' ELSE 'Q' END), E'\n' ORDER BY ord) AS svg
    FROM shapes WHERE kind = 'place'),
reach_legend AS (
    SELECT string_agg(format('%s min: %s edges', minutes, streets), ', ' ORDER BY minutes) AS text FROM isochrones),
vx AS (
    SELECT v.id, f.kx * (v.lon - f.lon0) AS x, f.ky * (f.lat1 - v.lat) + 56 AS y
    FROM osm_vertices v, frame f),
-- Where a label's middle may be, so that the whole name stays in view.
label_box AS (
    SELECT ST_MakeEnvelope(70, -(56 + map_height - 20), width - 70, -(56 + 20), 4326) AS box FROM frame),
width_of AS (
    SELECT * FROM (VALUES ('primary', 8), ('secondary', 8), ('tertiary', 7), ('residential', 6),
                          ('unclassified', 6), ('living_street', 5)) w(highway, px)),
network AS (
    SELECT string_agg(format('<path d="%s" stroke-width="%s"/>', ST_AsSVG(g, 0, 1),
                             coalesce(w.px, 4)), E'\n' ORDER BY id) AS svg
    FROM px LEFT JOIN width_of w USING (highway)),
-- An arrow halfway along each one-way street long enough to carry one.
arrows AS (
    SELECT string_agg(format('<path d="M -6 -4.5 L 6 0 L -6 4.5 z" transform="translate(%s %s) rotate(%s)"/>',
                             round(x::numeric, 1), round(y::numeric, 1), round(angle::numeric)),
                      E'\n' ORDER BY id) AS svg
    FROM (SELECT id, ST_X(a) AS x, -ST_Y(a) AS y,
                 degrees(atan2(-(ST_Y(b) - ST_Y(a)), ST_X(b) - ST_X(a)))
                 + CASE WHEN cost < 0 THEN 180 ELSE 0 END AS angle
          FROM (SELECT id, cost, ST_LineInterpolatePoint(g, 0.5) AS a, ST_LineInterpolatePoint(g, 0.55) AS b
                FROM px WHERE (cost < 0) <> (reverse_cost < 0) AND ST_Length(g) > 60) m) p),
-- Each street's name once, on its longest edge whose middle is in view,
-- along the edge and never upside down.
labels AS (
    SELECT string_agg(format('<text transform="translate(%s %s) rotate(%s)">%s</text>',
                             round(x::numeric, 1), round(y::numeric, 1), round(angle::numeric),
                             pg_temp.svg_text(name)),
                      E'\n' ORDER BY name) AS svg
    FROM (SELECT DISTINCT ON (name) name, ST_X(a) AS x, -ST_Y(a) AS y,
                 CASE WHEN t > 90 THEN t - 180 WHEN t < -90 THEN t + 180 ELSE t END AS angle
          FROM (SELECT name, g, ST_LineInterpolatePoint(g, 0.5) AS a,
                       degrees(atan2(-(ST_Y(ST_LineInterpolatePoint(g, 0.55)) - ST_Y(ST_LineInterpolatePoint(g, 0.45))),
                                     ST_X(ST_LineInterpolatePoint(g, 0.55)) - ST_X(ST_LineInterpolatePoint(g, 0.45)))) AS t
                FROM px WHERE name IS NOT NULL) m, label_box
          WHERE ST_Contains(label_box.box, a)
          ORDER BY name, ST_Length(g) DESC) l),
routes AS (
    SELECT r.route, string_agg(format('<path d="%s"/>', ST_AsSVG(px.g, 0, 1)), E'\n' ORDER BY r.step) AS svg
    FROM route_steps r JOIN px ON px.id = r.edge_id GROUP BY r.route),
totals AS (
    SELECT r.route, round(sum(r.cost)::numeric) AS seconds, round(sum(px.length_m)::numeric) AS metres
    FROM route_steps r LEFT JOIN px ON px.id = r.edge_id GROUP BY r.route),
corners AS (
    SELECT string_agg(format('<circle cx="%1$s" cy="%2$s" r="11"/><text x="%1$s" y="%3$s" class="mark">%4$s</text>',
                             round(x::numeric, 1), round(y::numeric, 1), round(y::numeric + 5, 1), letter),
                      E'\n') AS svg
    FROM (SELECT 'A' AS letter, vx.x, vx.y FROM trip JOIN vx ON vx.id = trip.start_vertex
          UNION ALL SELECT 'B', vx.x, vx.y FROM trip JOIN vx ON vx.id = trip.end_vertex) c),
turn AS (
    SELECT format('<g transform="translate(%s %s)"><circle r="11" fill="#c62828" stroke="white" stroke-width="2"/>'
                  '<rect x="-7" y="-2.5" width="14" height="5" fill="white"/></g>',
                  round(vx.x::numeric, 1), round(vx.y::numeric, 1)) AS svg,
           forbidden.*
    FROM forbidden JOIN vx ON vx.id = forbidden.via_vertex),
legend AS (
    SELECT 56 + map_height + 30 AS top FROM frame)
SELECT concat_ws(E'\n',
    format('<svg xmlns="http://www.w3.org/2000/svg" width="%1$s" height="%2$s" viewBox="0 0 %1$s %2$s" '
           'font-family="DejaVu Sans, Verdana, Arial, sans-serif">', width, round(map_height + 56 + 214)),
    '<rect width="100%" height="100%" fill="white"/>',
    format('<text x="16" y="24" font-size="19" font-weight="bold">West Oakland, Oakland (California): '
           'the fastest route by car from A to B</text>'),
    format('<text x="16" y="46" font-size="14" fill="#333">A: %s, B: %s. The extension honours '
           'a forbidden turn added on the way.</text>', pg_temp.svg_text(trip.start_name),
           pg_temp.svg_text(trip.end_name)),
    format('<svg x="0" y="56" width="%s" height="%s" viewBox="0 56 %s %s">', width, round(map_height), width,
           round(map_height)),
    '<rect x="0" y="56" width="100%" height="100%" fill="#f4f3ef"/>',
    '<g stroke="#5e9c45" stroke-width="1.2" stroke-linejoin="round">', areas.svg, '</g>',
    '<g fill="none" stroke="#aaaaaa" stroke-linecap="round" stroke-linejoin="round">', network.svg, '</g>',
    '<g fill="#6e6e6e">', arrows.svg, '</g>',
    '<g fill="none" stroke="#1565c0" opacity="0.55" stroke-width="16" stroke-linecap="round" stroke-linejoin="round">',
    (SELECT svg FROM routes WHERE route = 1), '</g>',
    '<g fill="none" stroke="#ef6c00" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round">',
    (SELECT svg FROM routes WHERE route = 2), '</g>',
    '<g fill="none" stroke="#6a1b9a" stroke-width="4" stroke-dasharray="9 5" stroke-linecap="butt" stroke-linejoin="round">',
    place_route.svg, '</g>',
    '<g font-size="13" fill="#3a3a3a" text-anchor="middle" dominant-baseline="central" stroke="white" '
    'stroke-width="3.5" paint-order="stroke" stroke-linejoin="round">', labels.svg, '</g>',
    turn.svg,
    '<style>.mark { fill: white; font-size: 14px; font-weight: bold; text-anchor: middle; stroke: none; }</style>',
    '<g fill="#263238" stroke="white" stroke-width="2">', corners.svg, '</g>',
    '<g fill="#6a1b9a" stroke="white" stroke-width="2" font-size="12">', place_marks.svg, '</g>',
    '</svg>',
    format('<rect x="0.5" y="56.5" width="%s" height="%s" fill="none" stroke="#777"/>', width - 1, round(map_height)),
    format('<g font-size="14" transform="translate(16 %s)">', round(legend.top)),
    '<line x1="0" y1="0" x2="44" y2="0" stroke="#1565c0" stroke-opacity="0.55" stroke-width="16" stroke-linecap="round"/>',
    format('<text x="62" y="5">Fastest route: %s s, %s m</text>', t1.seconds, t1.metres),
    '<line x1="0" y1="32" x2="44" y2="32" stroke="#ef6c00" stroke-width="5.5" stroke-linecap="round"/>',
    format('<text x="62" y="37">With the %s turn from %s into %s forbidden: %s s, %s m</text>',
           turn.direction, pg_temp.svg_text(turn.from_street), pg_temp.svg_text(turn.to_street), t2.seconds,
           t2.metres),
    '<g transform="translate(22 64)"><circle r="11" fill="#c62828" stroke="white" stroke-width="2"/>'
    '<rect x="-7" y="-2.5" width="14" height="5" fill="white"/></g>',
    format('<text x="62" y="69">The forbidden turn: a row (target_id %s, via_path ''%s'', to_cost 1e15) '
           'beside the map''s restrictions</text>', turn.to_edge, turn.from_edge),
    '<line x1="0" y1="96" x2="44" y2="96" stroke="#aaaaaa" stroke-width="6" stroke-linecap="round"/>',
    '<path d="M 16 91.5 L 28 96 L 16 100.5 z" fill="#6e6e6e"/>',
    '<text x="62" y="101">Streets open to cars, from velmora-osm; arrows: one-way</text>',
    CASE WHEN reach_legend.text IS NOT NULL THEN concat(
        '<rect x="0" y="121" width="14" height="14" fill="#c9e4b4" stroke="#5e9c45"/>',
        '<rect x="15" y="121" width="14" height="14" fill="#dcefcd" stroke="#5e9c45"/>',
        '<rect x="30" y="121" width="14" height="14" fill="#ecf6e4" stroke="#5e9c45"/>',
        format('<text x="62" y="133">Reached from A within 1, 2 and 3 minutes, streets widened by 20 m '
               '(%s)</text>', reach_legend.text)) END,
    CASE WHEN place_route.svg IS NOT NULL THEN concat(
        '<line x1="0" y1="160" x2="44" y2="160" stroke="#6a1b9a" stroke-width="4" stroke-dasharray="9 5"/>',
        format('<text x="62" y="165">Fastest route between the coordinates P and Q, first and last streets in part: '
               '%s s</text>', (SELECT round(max(so_far)::numeric) FROM point_route))) END,
    '</g>',
    format('<text x="%s" y="%s" font-size="12" fill="#555" text-anchor="end">Map data © OpenStreetMap '
           'contributors, ODbL</text>', width - 12, round(map_height + 56 + 204)),
    '</svg>')
FROM frame, network, arrows, labels, corners, legend, turn, trip, areas, place_route, place_marks, reach_legend,
     (SELECT * FROM totals WHERE route = 1) t1, (SELECT * FROM totals WHERE route = 2) t2;
