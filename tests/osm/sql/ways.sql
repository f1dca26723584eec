-- Which ways each profile routes, in which directions (> along the way,
-- < against it) and at which speed (km/h, from cost_s), for one way per
-- tag combination.  A missing profile column: not routable there.
\! velmora-osm -p car "$OSM_FIXTURES/ways.osm" 2>&1 | grep -E 'ways|maxspeed|edges'
\! velmora-osm --prefix bike --profile bicycle "$OSM_FIXTURES/ways.osm" 2>&1 | grep -E 'routable|maxspeed'
\! velmora-osm --prefix=walk --profile=foot "$OSM_FIXTURES/ways.osm" 2>&1 | grep -E 'routable|maxspeed'
CREATE FUNCTION travel(cost float8, reverse_cost float8, length_m float8, cost_s float8,
                       reverse_cost_s float8) RETURNS text LANGUAGE sql AS $$
    SELECT CASE WHEN cost >= 0 THEN '>' || round(length_m * 3.6 / cost_s) ELSE '' END ||
           CASE WHEN reverse_cost >= 0 THEN ' <' || round(length_m * 3.6 / reverse_cost_s) ELSE '' END $$;
SELECT w.id AS way, coalesce(c.name, b.name, f.name) AS tags,
       travel(c.cost, c.reverse_cost, c.length_m, c.cost_s, c.reverse_cost_s) AS car,
       travel(b.cost, b.reverse_cost, b.length_m, b.cost_s, b.reverse_cost_s) AS bicycle,
       travel(f.cost, f.reverse_cost, f.length_m, f.cost_s, f.reverse_cost_s) AS foot
FROM generate_series(1, 34) AS w(id)
LEFT JOIN car_edges c ON c.osm_way_id = w.id
LEFT JOIN bike_edges b ON b.osm_way_id = w.id
LEFT JOIN walk_edges f ON f.osm_way_id = w.id
ORDER BY w.id;
-- Costs are metres, cost_s seconds, a closed direction -1 in both.
SELECT osm_way_id, round(length_m::numeric, 1) AS length_m, cost = length_m AS cost_is_length,
       round(reverse_cost::numeric, 1) AS reverse_cost, round(cost_s::numeric, 2) AS cost_s,
       round(reverse_cost_s::numeric, 2) AS reverse_cost_s
FROM car_edges WHERE osm_way_id IN (2, 25) ORDER BY 1;
-- A name with a backslash and a tab arrives unchanged.
SELECT name = E'back\\slash\ttab' AS name_intact FROM car_edges WHERE osm_way_id = 100;
