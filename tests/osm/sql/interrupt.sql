-- A load stopped inside its transaction (Ctrl-C, SIGTERM, a lost
-- connection) leaves the tables as they were.
\! velmora-osm "$OSM_FIXTURES/split.osm" 2>&1 | grep edges
SELECT count(*) AS edges_before FROM osm_edges;
\! "$OSM_TESTS/stop_load.sh" INT "$OSM_FIXTURES/via_node.osm"
\! "$OSM_TESTS/stop_load.sh" TERM "$OSM_FIXTURES/via_node.osm"
\! "$OSM_TESTS/stop_load.sh" lost "$OSM_FIXTURES/via_node.osm"
SELECT count(*) AS edges_after FROM osm_edges;
SELECT * FROM loader_tables();
