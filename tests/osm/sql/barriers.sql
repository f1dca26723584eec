-- Barriers on nodes, by profile.  A barrier that the profile may not pass
-- gets a vertex per way end there (all with its node id), so that no
-- route crosses it; one it passes stays one vertex.  The node's own
-- access tags decide first, the most specific key first.
\! velmora-osm -p car "$OSM_FIXTURES/barriers.osm" 2>&1 | grep -E 'barriers|vertices|skipped'
\! velmora-osm -p bike --profile bicycle "$OSM_FIXTURES/barriers.osm" 2>&1 | grep -E 'barriers|skipped'
\! velmora-osm -p walk --profile foot "$OSM_FIXTURES/barriers.osm" 2>&1 | grep -E 'barriers'
-- Per barrier kind (ways 1 to 21, the barrier in the middle): passed, one
-- edge; closed, two edges that end at vertices of their own there.
CREATE FUNCTION passage(prefix text, way int8) RETURNS text LANGUAGE plpgsql AS $$
DECLARE edges int8; ends int8;
BEGIN
    EXECUTE format('SELECT count(*), count(DISTINCT v.id) FILTER (WHERE v.osm_node_id = 1002 + 10 * $1)
                    FROM %I e JOIN %I v ON v.id IN (e.source, e.target) WHERE e.osm_way_id = $1',
                   prefix || '_edges', prefix || '_vertices') INTO edges, ends USING way;
    RETURN CASE WHEN edges = 2 AND ends = 0 THEN 'passes'
                WHEN edges = 4 AND ends = 2 THEN 'closed'
                ELSE edges / 2 || ' edges, ' || ends || ' vertices at the barrier' END;
END $$;
SELECT w.id AS way, (SELECT name FROM car_edges WHERE osm_way_id = w.id LIMIT 1) AS barrier,
       passage('car', w.id) AS car, passage('bike', w.id) AS bicycle, passage('walk', w.id) AS foot
FROM generate_series(1, 21) AS w(id) ORDER BY w.id;
-- The bollard in the middle of Bollard Street: the car goes round it
-- (202 to 205 by Cross Street is a dead end for it), the bicycle through.
\! velmora-osm -p osm "$OSM_FIXTURES/barriers.osm" >/dev/null 2>&1
SELECT * FROM route(201, 203);
SELECT * FROM route(201, 205);
SELECT osm_node_id, count(*) AS vertices FROM osm_vertices WHERE osm_node_id = 202 GROUP BY 1;
SELECT * FROM restriction_rows();
\! velmora-osm -p osm --replace --profile bicycle "$OSM_FIXTURES/barriers.osm" >/dev/null 2>&1
SELECT * FROM route(201, 203);
-- For the bicycle the bollard is a junction, and the turns via it are
-- restrictions: 201 to 205 goes by Cross Street without them.
SELECT * FROM route(201, 205, false);
SELECT * FROM route(201, 205);
SELECT * FROM restriction_rows();
-- The blocks close Block Lane to everyone; the gate lets cars through.
\! velmora-osm -p osm --replace "$OSM_FIXTURES/barriers.osm" >/dev/null 2>&1
SELECT * FROM route(301, 304);
\! velmora-osm -p osm --replace --profile foot "$OSM_FIXTURES/barriers.osm" >/dev/null 2>&1
SELECT * FROM route(301, 304);
