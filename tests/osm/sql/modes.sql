-- Which relations each profile takes, with which value and condition;
-- except= exempts, and no_entry / no_exit take several from / to ways.
\! velmora-osm "$OSM_FIXTURES/modes.osm" 2>&1 | grep -E 'restriction|skipped'
SELECT * FROM restriction_rows();
\! velmora-osm --replace --profile bicycle "$OSM_FIXTURES/modes.osm" 2>&1 | grep -E 'restriction|skipped'
SELECT * FROM restriction_rows();
\! velmora-osm --replace --profile foot "$OSM_FIXTURES/modes.osm" 2>&1 | grep -E 'restriction|skipped'
SELECT count(*) AS foot_restrictions FROM osm_restrictions;
-- The caller picks the conditions that apply: here Monday 08:00 for a
-- car, so 503 applies and 504's night and weather parts do not.
\! velmora-osm --replace "$OSM_FIXTURES/modes.osm" 2>&1 | grep -E 'restrictions loaded'
SELECT * FROM route(8, 4, false);
SELECT p.step, v.osm_node_id AS node, edge_label(p.edge_id) AS edge
FROM turn_restrict_shortest_path_vertex(
    'SELECT id, source, target, cost, reverse_cost FROM osm_edges',
    (SELECT id FROM osm_vertices WHERE osm_node_id = 8),
    (SELECT id FROM osm_vertices WHERE osm_node_id = 4), true, true,
    $$SELECT target_id, via_path, to_cost FROM osm_restrictions
      WHERE condition IS NULL OR condition = '(Mo-Fr 07:00-09:00)'$$)
    WITH ORDINALITY AS p(vertex_id, edge_id, cost, step)
LEFT JOIN osm_vertices v ON v.id = p.vertex_id ORDER BY p.step;
