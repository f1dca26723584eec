-- --geometry: PostGIS line strings and points in SRID 4326 that match the
-- edges' vertices and lengths; PostGIS may live in any schema.
\! velmora-osm --geometry "$OSM_FIXTURES/split.osm"; echo "exit status $?"
CREATE SCHEMA gis;
CREATE EXTENSION postgis SCHEMA gis;
\! velmora-osm --geometry "$OSM_FIXTURES/split.osm" 2>&1 | grep edges; echo "exit status $?"
SET search_path = public, gis;
SELECT attrelid::regclass AS "table", format_type(atttypid, atttypmod) AS geom
FROM pg_attribute WHERE attname = 'geom' AND attrelid IN ('osm_edges'::regclass, 'osm_vertices'::regclass)
ORDER BY 1;
SELECT edge_label(id) AS edge, ST_AsText(geom) FROM osm_edges ORDER BY osm_way_id, edge;
SELECT count(*) AS edges,
       bool_and(ST_Equals(ST_StartPoint(e.geom), s.geom) AND ST_Equals(ST_EndPoint(e.geom), t.geom)) AS ends_at_vertices,
       bool_and(abs(ST_Length(e.geom::geography, false) - e.length_m) < 1e-3 * e.length_m) AS length_matches
FROM osm_edges e JOIN osm_vertices s ON s.id = e.source JOIN osm_vertices t ON t.id = e.target;
SELECT count(*) AS vertices, bool_and(geom ~= ST_SetSRID(ST_MakePoint(lon, lat), 4326)) AS points_match
FROM osm_vertices;
