-- Splitting at shared nodes and way ends; loops; a way cut where it
-- refers to a node missing from the file.
\! velmora-osm "$OSM_FIXTURES/split.osm" 2>&1 | grep -E 'ways|edges|vertices'
SELECT osm_way_id, edge_label(id) AS edge, round(length_m) AS length_m
FROM osm_edges ORDER BY osm_way_id, edge;
SELECT osm_node_id, lon, lat FROM osm_vertices ORDER BY osm_node_id;
-- Ids are dense from 1, source and target are vertex ids, and the rows
-- lie in the table in id order.
SELECT count(*) AS edges, min(id), max(id), count(DISTINCT id) AS distinct_ids,
       array_agg(id) = array_agg(id ORDER BY id) AS stored_in_id_order
FROM osm_edges;
SELECT count(*) AS vertices, min(id), max(id), count(DISTINCT id) AS distinct_ids,
       array_agg(id) = array_agg(id ORDER BY id) AS stored_in_id_order
FROM osm_vertices;
SELECT count(*) AS dangling_ends FROM osm_edges e
WHERE NOT EXISTS (SELECT FROM osm_vertices v WHERE v.id = e.source)
   OR NOT EXISTS (SELECT FROM osm_vertices v WHERE v.id = e.target);
-- The indexes, and statistics from ANALYZE.
SELECT indexdef FROM pg_indexes WHERE tablename LIKE 'osm_%' ORDER BY 1;
SELECT relname, reltuples FROM pg_class WHERE relname LIKE 'osm\_%' AND relkind = 'r' ORDER BY 1;
-- A route along the loop's other way round the junction, across the crossing.
SELECT * FROM route(1, 7);
SELECT * FROM route(24, 20);
