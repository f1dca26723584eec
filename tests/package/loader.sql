--
-- After the packaged velmora-osm has loaded streets.osm with its default
-- prefix: the tables are there, the relation became a restriction, and
-- the route from node 4 to node 2 turns left at 5 only without it.
-- Prints one "check|passed" line per check.
--
CREATE TEMP VIEW route_ways AS
    SELECT r.restricted, string_agg(e.osm_way_id::text, ' ' ORDER BY p.n) AS ways, sum(p.cost) AS total
    FROM (VALUES (false, NULL), (true, 'SELECT target_id, via_path, to_cost FROM osm_restrictions'))
             r(restricted, restrictions_sql),
    LATERAL turn_restrict_shortest_path_vertex(
        'SELECT id, source, target, cost, reverse_cost FROM osm_edges',
        (SELECT id FROM osm_vertices WHERE osm_node_id = 4),
        (SELECT id FROM osm_vertices WHERE osm_node_id = 2), true, true,
        r.restrictions_sql) WITH ORDINALITY AS p(vertex_id, edge_id, cost, n)
    JOIN osm_edges e ON e.id = p.edge_id
    GROUP BY r.restricted;

SELECT 'loader: ' || count(*) || ' edges, one per way', count(*) = 7 FROM osm_edges;
SELECT 'loader: the no_left_turn relation is a restriction', count(*) = 1
FROM osm_restrictions WHERE osm_relation_id = 201;
-- Each check prints its line even when a route is missing.
SELECT 'loader: unrestricted route by ways ' || coalesce(ways, 'none'), coalesce(ways = '45 25', false)
FROM (SELECT (SELECT ways FROM route_ways WHERE NOT restricted) AS ways) w;
SELECT 'loader: restricted route by ways ' || coalesce(ways, 'none') || ', without the left turn',
       coalesce(' ' || ways || ' ' NOT LIKE '% 45 25 %'
                AND total > (SELECT total FROM route_ways WHERE NOT restricted), false)
FROM (SELECT (SELECT ways FROM route_ways WHERE restricted) AS ways,
             (SELECT total FROM route_ways WHERE restricted) AS total) w;
