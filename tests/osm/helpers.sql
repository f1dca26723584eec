-- Run in each case's database before the case: names for edges in OSM
-- terms, a readable restriction table and a route function over the
-- tables that velmora-osm writes with the default prefix.
SET check_function_bodies = off;
CREATE EXTENSION velmora_trsp;

-- "way:from node-to node" of an edge (its source and target nodes).
CREATE FUNCTION edge_label(edge int4) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT e.osm_way_id || ':' || s.osm_node_id || '-' || t.osm_node_id
    FROM osm_edges e JOIN osm_vertices s ON s.id = e.source JOIN osm_vertices t ON t.id = e.target
    WHERE e.id = edge $$;

-- The restriction rows with their edges named; via_path stays nearest first.
CREATE FUNCTION restriction_rows()
RETURNS TABLE (relation int8, restriction text, condition text, target text, via_path text,
               to_cost float8)
LANGUAGE sql STABLE AS $$
    SELECT r.osm_relation_id, r.restriction, r.condition, edge_label(r.target_id),
           (SELECT string_agg(edge_label(u.id), ' ' ORDER BY u.ord)
            FROM unnest(string_to_array(r.via_path, ',')::int4[]) WITH ORDINALITY AS u(id, ord)),
           r.to_cost
    FROM osm_restrictions r
    ORDER BY 1, 2, 3, 4, 5 $$;

-- The route between two OSM nodes, one row per step, in the edges' metres
-- (or by the edge query given); restricted: with the unconditional
-- restriction rows.
CREATE FUNCTION route(from_node int8, to_node int8, restricted bool DEFAULT true,
                      edges text DEFAULT 'SELECT id, source, target, cost, reverse_cost FROM osm_edges')
RETURNS TABLE (step int8, node int8, edge text)
LANGUAGE sql STABLE AS $$
    SELECT p.step, v.osm_node_id, edge_label(p.edge_id)
    FROM turn_restrict_shortest_path_vertex(
        edges,
        (SELECT id FROM osm_vertices WHERE osm_node_id = from_node),
        (SELECT id FROM osm_vertices WHERE osm_node_id = to_node), true, true,
        CASE WHEN restricted THEN
            'SELECT target_id, via_path, to_cost FROM osm_restrictions WHERE condition IS NULL'
        END) WITH ORDINALITY AS p(vertex_id, edge_id, cost, step)
    LEFT JOIN osm_vertices v ON v.id = p.vertex_id
    ORDER BY p.step $$;

-- The tables of schema public, to show what a failed load left behind.
CREATE FUNCTION loader_tables() RETURNS SETOF text LANGUAGE sql STABLE AS $$
    SELECT tablename::text FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')
    ORDER BY 1 $$;
