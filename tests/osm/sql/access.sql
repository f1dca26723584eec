-- Restricted access: ways that a profile may use only to reach or leave a
-- place on them (private, destination, ...) are kept, with the value that
-- decided in access; ways closed to the profile stay out.
\! velmora-osm -p car "$OSM_FIXTURES/access.osm" 2>&1 | grep -E 'routable|restricted'
\! velmora-osm -p bike --profile bicycle "$OSM_FIXTURES/access.osm" 2>&1 | grep -E 'restricted'
\! velmora-osm -p walk --profile foot "$OSM_FIXTURES/access.osm" 2>&1 | grep -E 'restricted'
CREATE FUNCTION access_of(prefix text, way int8) RETURNS text LANGUAGE plpgsql AS $$
DECLARE value text; found bool;
BEGIN
    EXECUTE format('SELECT access, true FROM %I WHERE osm_way_id = $1', prefix || '_edges')
        INTO value, found USING way;
    RETURN CASE WHEN found IS NULL THEN 'not routable' ELSE coalesce(value, 'open') END;
END $$;
SELECT w.id AS way, (SELECT name FROM (TABLE car_edges UNION ALL TABLE bike_edges UNION ALL TABLE walk_edges) e
                     WHERE osm_way_id = w.id LIMIT 1) AS tags,
       access_of('car', w.id) AS car, access_of('bike', w.id) AS bicycle, access_of('walk', w.id) AS foot
FROM generate_series(31, 45) AS w(id) ORDER BY w.id;
SELECT osm_way_id, name, access, count(*) AS edges FROM car_edges WHERE osm_way_id < 30
GROUP BY 1, 2, 3 ORDER BY 1;
-- The three ways to route over them, from the loader's tables: use them
-- freely; leave them out; or (recommended) at a price per edge, added
-- only to a direction that is open (a closed one stays -1).
\! velmora-osm -p osm "$OSM_FIXTURES/access.osm" >/dev/null 2>&1
CREATE FUNCTION edges(idiom text) RETURNS text LANGUAGE sql AS $$
    SELECT CASE idiom
        WHEN 'free' THEN 'SELECT id, source, target, cost, reverse_cost FROM osm_edges'
        WHEN 'left out' THEN 'SELECT id, source, target, cost, reverse_cost FROM osm_edges WHERE access IS NULL'
        WHEN 'priced' THEN
            'SELECT id, source, target,
                    CASE WHEN access IS NULL OR cost < 0 THEN cost ELSE cost + 1000 END AS cost,
                    CASE WHEN access IS NULL OR reverse_cost < 0 THEN reverse_cost ELSE reverse_cost + 1000 END AS reverse_cost
             FROM osm_edges'
    END $$;
-- Through traffic, 401 to 412: straight along both shortcuts when free;
-- round them when they are left out or priced.
SELECT * FROM route(401, 412, true, edges('free'));
SELECT * FROM route(401, 412, true, edges('left out'));
SELECT * FROM route(401, 412, true, edges('priced'));
-- To the house at 409 behind Private Lane, and from the one at 417 off
-- Destination Road: priced, the route uses them as far as it must.
SELECT * FROM route(401, 409, true, edges('priced'));
SELECT * FROM route(417, 401, true, edges('priced'));
-- Left out, the house is not in the network.
SELECT * FROM route(401, 409, true, edges('left out'));
