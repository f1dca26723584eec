-- velmora_trsp_postgis 1.1: every function also on a network prepared
-- with velmora_trsp's turn_restrict_prepare_network.
\echo Use "ALTER EXTENSION velmora_trsp_postgis UPDATE TO '1.1'" to load this file. \quit

-- prepared_network and the core's functions on it come with velmora_trsp 1.3.
DO $$
BEGIN
    IF to_regtype('prepared_network') IS NULL THEN
        RAISE EXCEPTION 'velmora_trsp_postgis 1.1 needs velmora_trsp 1.3 or later'
            USING ERRCODE = '55000', HINT = 'Update the core first: ALTER EXTENSION velmora_trsp UPDATE.';
    END IF;
END $$;

-- A function on a network snaps and draws on the edge query the network
-- was prepared from, read with the caller's rights as a reading call reads
-- it, and routes on the network itself.  The list of prepared networks
-- shows that query only to a role that may use the network; for any other
-- role, and for a name it does not list, the core's errors.
CREATE FUNCTION _trsp_network_edges(network prepared_network, OUT edges_sql text, OUT has_reverse_cost bool)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    listed bool;
BEGIN
    SELECT true, n.edges_sql, n.has_reverse_cost INTO listed, edges_sql, has_reverse_cost
    FROM prepared_networks n WHERE n.name = network::text;
    IF listed IS NULL THEN
        RAISE EXCEPTION 'prepared network "%" does not exist', network USING ERRCODE = '42704';
    ELSIF edges_sql IS NULL THEN
        RAISE EXCEPTION 'permission denied for prepared network "%"', network USING ERRCODE = '42501';
    END IF;
END $$;

-- The bodies of the route and reach functions, shared by both forms: with
-- network NULL they read edges_sql and restrictions_sql as in 1.0; with a
-- network, directed and restrictions_sql are the network's and unused.
-- The callers have checked their own arguments for NULLs.

CREATE FUNCTION _trsp_shortest_path_point(network prepared_network, edges_sql text, start_point geometry,
                                          end_point geometry, directed bool, has_reverse_cost bool,
                                          restrictions_sql text, max_distance float8)
RETURNS SETOF point_path_result
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fn constant text := 'turn_restrict_shortest_path_point';
    s snap_result;
    t snap_result;
    vertex_ids int4[];
    edge_ids int4[];
    costs float8[];
    n int4;
BEGIN
    IF network IS NOT NULL THEN
        SELECT * INTO edges_sql, has_reverse_cost FROM _trsp_network_edges(network);
    END IF;
    s := (_trsp_snap_all(fn, 'start point', false, edges_sql, ARRAY[start_point], has_reverse_cost, max_distance))[1];
    t := (_trsp_snap_all(fn, 'end point', false, edges_sql, ARRAY[end_point], has_reverse_cost, max_distance))[1];
    SELECT array_agg(r.vertex_id ORDER BY r.n), array_agg(r.edge_id ORDER BY r.n), array_agg(r.cost ORDER BY r.n)
    INTO vertex_ids, edge_ids, costs
    FROM (SELECT * FROM turn_restrict_shortest_path_edge(_trsp_core_sql(edges_sql, has_reverse_cost),
                                                         s.edge_id, s.position, t.edge_id, t.position,
                                                         directed, has_reverse_cost, restrictions_sql)
                        WITH ORDINALITY WHERE network IS NULL
          UNION ALL
          SELECT * FROM turn_restrict_shortest_path_edge(network, s.edge_id, s.position, t.edge_id, t.position)
                        WITH ORDINALITY WHERE network IS NOT NULL) AS r(vertex_id, edge_id, cost, n);
    n := coalesce(cardinality(edge_ids), 0);
    RETURN QUERY
        SELECT p.path_seq, p.vertex_id, p.edge_id, p.cost, p.agg_cost, p.geom
        FROM _trsp_pieces(edges_sql, has_reverse_cost, array_fill(1, ARRAY[n]), vertex_ids, edge_ids, costs,
                          array_fill(s.position, ARRAY[n]), array_fill(s.line_position, ARRAY[n]),
                          array_fill(t.position, ARRAY[n]), array_fill(t.line_position, ARRAY[n])) p;
END $$;

CREATE FUNCTION _trsp_shortest_path_points(network prepared_network, edges_sql text, start_points geometry[],
                                           end_points geometry[], directed bool, has_reverse_cost bool,
                                           restrictions_sql text, max_distance float8)
RETURNS SETOF point_path_batch_result
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fn constant text := 'turn_restrict_shortest_path_point';
    starts snap_result[];
    ends snap_result[];
    start_edges int4[];
    start_positions float8[];
    end_edges int4[];
    end_positions float8[];
BEGIN
    IF network IS NOT NULL THEN
        SELECT * INTO edges_sql, has_reverse_cost FROM _trsp_network_edges(network);
    END IF;
    starts := _trsp_snap_all(fn, 'start point', true, edges_sql, start_points, has_reverse_cost, max_distance);
    ends := _trsp_snap_all(fn, 'end point', true, edges_sql, end_points, has_reverse_cost, max_distance);
    start_edges := ARRAY(SELECT u.edge_id FROM unnest(starts) u ORDER BY u.point_index);
    start_positions := ARRAY(SELECT u.position FROM unnest(starts) u ORDER BY u.point_index);
    end_edges := ARRAY(SELECT u.edge_id FROM unnest(ends) u ORDER BY u.point_index);
    end_positions := ARRAY(SELECT u.position FROM unnest(ends) u ORDER BY u.point_index);
    -- The core answers each distinct pair of snapped points once; every
    -- pair of indexes whose points snapped there gets those rows.
    RETURN QUERY
    WITH answer AS (
        SELECT * FROM turn_restrict_shortest_path_edge(_trsp_core_sql(edges_sql, has_reverse_cost),
                          start_edges, start_positions, end_edges, end_positions,
                          directed, has_reverse_cost, restrictions_sql)
        WHERE network IS NULL
        UNION ALL
        SELECT * FROM turn_restrict_shortest_path_edge(network, start_edges, start_positions, end_edges, end_positions)
        WHERE network IS NOT NULL),
    steps AS (
        SELECT dense_rank() OVER (ORDER BY a.point_index, b.point_index)::int4 AS path_id,
               a.point_index AS start_index, b.point_index AS end_index, r.path_seq, r.start_edge,
               r.start_position, r.end_edge, r.end_position, r.vertex_id, r.edge_id, r.cost,
               a.line_position AS start_line_at, b.line_position AS end_line_at
        FROM answer r
        JOIN unnest(starts) a ON a.edge_id = r.start_edge AND a.position = r.start_position
        JOIN unnest(ends) b ON b.edge_id = r.end_edge AND b.position = r.end_position),
    ordered AS (SELECT * FROM steps ORDER BY steps.path_id, steps.path_seq),
    arrays AS (
        SELECT array_agg(o.path_id) AS path_ids, array_agg(o.vertex_id) AS vertex_ids,
               array_agg(o.edge_id) AS edge_ids, array_agg(o.cost) AS costs,
               array_agg(o.start_position) AS start_at, array_agg(o.start_line_at) AS start_line_at,
               array_agg(o.end_position) AS end_at, array_agg(o.end_line_at) AS end_line_at
        FROM ordered o),
    paths AS (SELECT DISTINCT s.path_id, s.start_index, s.end_index, s.start_edge, s.start_position,
                     s.end_edge, s.end_position FROM steps s)
    SELECT p.path_id, g.path_seq, p.start_index, p.end_index, p.start_edge, p.start_position, p.end_edge,
           p.end_position, g.vertex_id, g.edge_id, g.cost, g.agg_cost, g.geom
    FROM arrays, _trsp_pieces(edges_sql, has_reverse_cost, arrays.path_ids, arrays.vertex_ids, arrays.edge_ids,
                              arrays.costs, arrays.start_at, arrays.start_line_at, arrays.end_at,
                              arrays.end_line_at) g
    JOIN paths p ON p.path_id = g.path_id
    ORDER BY g.path_id, g.path_seq;
END $$;

-- As in 1.0, with the reach call on the network when there is one.
DROP FUNCTION _trsp_reach(text, snap_result, float8[], bool, bool, text);
CREATE FUNCTION _trsp_reach(network prepared_network, edges_sql text, s snap_result, budgets float8[],
                            directed bool, has_reverse_cost bool, restrictions_sql text)
RETURNS TABLE (budget_index int4, edge_id int4, forward bool, from_vertex int4, start_cost float8,
               end_cost float8, fraction float8, geom geometry)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    largest float8 := (SELECT max(u) FROM unnest(budgets) u);
    geographic bool := _trsp_geographic(_trsp_edge_srid(edges_sql));
    reach_call text := CASE WHEN network IS NULL
        THEN format('turn_restrict_driving_distance(%L, ARRAY[$1], ARRAY[$2], $3, $4, $5, $6)',
                    _trsp_core_sql(edges_sql, has_reverse_cost))
        ELSE 'turn_restrict_driving_distance($10, ARRAY[$1], ARRAY[$2], $3)' END;
BEGIN
    IF largest IS NULL THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE format($q$
        WITH reach AS (
            SELECT r.* FROM %2$s
                 WITH ORDINALITY AS r(start_edge, start_position, edge_id, forward, from_vertex, start_cost,
                                      end_cost, fraction, k)),
        per_budget AS (
            SELECT b.i::int4 AS budget_index, r.*,
                   CASE WHEN b.v = $3 THEN r.fraction
                        WHEN r.end_cost <= b.v THEN 1
                        ELSE least(1, greatest(0, (b.v - r.start_cost) / (r.end_cost - r.start_cost))) END AS share
            FROM unnest($7) WITH ORDINALITY AS b(v, i)
            JOIN reach r ON r.start_cost < b.v OR r.end_cost <= b.v),
        edges AS (
            SELECT DISTINCT ON (q.id) q.id::int4 AS id, q.geom
            FROM (%1$s) q WHERE q.id = ANY(ARRAY(SELECT DISTINCT r.edge_id FROM reach r))),
        -- Where each part starts and ends, as fractions of the edge's
        -- length from its source; from the point, its own line position.
        parts AS (
            SELECT p.*, e.geom AS line,
                   CASE WHEN e.geom IS NULL OR GeometryType(e.geom) = 'LINESTRING' THEN e.geom
                        ELSE _trsp_raise(NULL::geometry, '22023', format(
                            'Error, edge %%s has a %%s geometry, ''geom'' must be a LineString',
                            e.id, GeometryType(e.geom))) END AS checked,
                   CASE WHEN p.from_vertex = -1 THEN $8 WHEN p.forward THEN 0 ELSE 1 END AS line_from,
                   CASE WHEN p.from_vertex <> -1 THEN CASE WHEN p.forward THEN p.share ELSE 1 - p.share END
                        WHEN p.forward THEN $2 + p.share * (1 - $2)
                        ELSE $2 - p.share * $2 END AS to_at
            FROM per_budget p LEFT JOIN edges e ON e.id = p.edge_id)
        SELECT p.budget_index, p.edge_id, p.forward, p.from_vertex, p.start_cost, p.end_cost, p.share,
               CASE WHEN p.checked IS NOT NULL THEN
                   _trsp_part(p.checked, p.line_from,
                              CASE WHEN p.share = 1 AND p.from_vertex <> -1 THEN 1 - p.line_from
                                   WHEN p.share = 1 THEN CASE WHEN p.forward THEN 1 ELSE 0 END
                                   WHEN p.share = 0 THEN p.line_from
                                   ELSE _trsp_line_at(p.checked, p.to_at, $9) END) END
        FROM parts p ORDER BY p.budget_index, p.k $q$,
        edges_sql, reach_call)
    USING s.edge_id, s.position, largest, directed, has_reverse_cost, restrictions_sql, budgets,
          s.line_position, geographic, network;
END $$;

CREATE FUNCTION _trsp_reached_edges(network prepared_network, edges_sql text, start_point geometry,
                                    max_cost float8, directed bool, has_reverse_cost bool,
                                    restrictions_sql text, max_distance float8)
RETURNS SETOF reached_edge_result
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fn constant text := 'turn_restrict_reached_edges';
    s snap_result;
BEGIN
    IF max_cost < 0 OR max_cost = 'NaN' THEN
        RAISE EXCEPTION '%(): max_cost must be 0 or more, not %', fn, max_cost USING ERRCODE = '22023';
    END IF;
    IF network IS NOT NULL THEN
        SELECT * INTO edges_sql, has_reverse_cost FROM _trsp_network_edges(network);
    END IF;
    s := (_trsp_snap_all(fn, 'start point', false, edges_sql, ARRAY[start_point], has_reverse_cost, max_distance))[1];
    RETURN QUERY SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost, r.end_cost, r.fraction, r.geom
                 FROM _trsp_reach(network, edges_sql, s, ARRAY[max_cost], directed, has_reverse_cost,
                                  restrictions_sql) r;
END $$;

-- Each budget's polygon is the union of the buffer of its reached parts
-- and of the snapped point, buffer_width metres wide, and of the polygon
-- of the next smaller budget: so it covers every point reachable within
-- it, and the polygons of larger budgets cover those of smaller ones by
-- construction, not by the chance of two buffers' rounding.
CREATE FUNCTION _trsp_isochrones(network prepared_network, edges_sql text, start_point geometry,
                                 budgets float8[], directed bool, has_reverse_cost bool,
                                 restrictions_sql text, max_distance float8, buffer_width float8)
RETURNS SETOF isochrone_result
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fn constant text := 'turn_restrict_isochrones';
    s snap_result;
    geographic bool;
    distinct_budgets float8[];
    polygon geometry;
    result isochrone_result[] := '{}';
    b record;
BEGIN
    PERFORM _trsp_budgets(fn, 'budget', budgets);
    -- NaN sorts above every number here, and would reach the buffer.
    IF buffer_width IS NULL OR NOT buffer_width > 0 OR buffer_width IN ('NaN', 'Infinity') THEN
        RAISE EXCEPTION '%(): buffer_width must be a number of metres more than 0, not %', fn,
            coalesce(buffer_width::text, 'NULL') USING ERRCODE = '22023';
    END IF;
    IF network IS NOT NULL THEN
        SELECT * INTO edges_sql, has_reverse_cost FROM _trsp_network_edges(network);
    END IF;
    s := (_trsp_snap_all(fn, 'start point', false, edges_sql, ARRAY[start_point], has_reverse_cost, max_distance))[1];
    geographic := _trsp_geographic(ST_SRID(s.snapped_point));
    -- Each distinct budget once, smallest first.  A level buffers only the
    -- parts that grew since the level before (the rest is inside its
    -- polygon already), each on its own, and unites them in one cascaded
    -- union: far cheaper than one buffer of every part at once.
    distinct_budgets := ARRAY(SELECT DISTINCT u FROM unnest(budgets) u ORDER BY u);
    FOR b IN
        WITH reach AS (SELECT * FROM _trsp_reach(network, edges_sql, s, distinct_budgets, directed,
                                                 has_reverse_cost, restrictions_sql)),
        grown AS (
            SELECT r.budget_index, r.geom FROM reach r
            LEFT JOIN reach before ON before.budget_index = r.budget_index - 1 AND before.edge_id = r.edge_id
                                  AND before.forward = r.forward AND before.from_vertex = r.from_vertex
            WHERE r.geom IS NOT NULL AND (before.fraction IS NULL OR r.fraction > before.fraction))
        SELECT l.i::int4 AS level, l.v AS budget,
               (SELECT ST_Union(_trsp_buffer(g.geom, buffer_width, geographic)) FROM grown g
                WHERE g.budget_index = l.i) AS area
        FROM unnest(distinct_budgets) WITH ORDINALITY AS l(v, i)
        ORDER BY l.i
    LOOP
        -- The smaller polygon grown by about a millimetre (a chord at each
        -- corner): the union rounds its nodes by far less, so none of the
        -- smaller polygon's edge ends up outside.
        polygon := CASE WHEN polygon IS NULL THEN _trsp_buffer(s.snapped_point, buffer_width, geographic)
                        ELSE ST_Buffer(polygon, CASE WHEN geographic THEN 1e-8 ELSE 1e-3 END, 'quad_segs=1') END;
        IF b.area IS NOT NULL THEN
            polygon := ST_Union(b.area, polygon);
        END IF;
        result := result || (NULL, b.budget, polygon)::isochrone_result;
    END LOOP;
    RETURN QUERY SELECT u.i::int4, u.v, r.geom
                 FROM unnest(budgets) WITH ORDINALITY AS u(v, i) JOIN unnest(result) r ON r.budget = u.v
                 ORDER BY u.i;
END $$;

-- The reading forms of 1.0, now over the shared bodies.

CREATE OR REPLACE FUNCTION turn_restrict_shortest_path_point(
    edges_sql        text,
    start_point      geometry,
    end_point        geometry,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF point_path_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_shortest_path_point',
                          ARRAY[edges_sql, start_point::text, end_point::text, directed::text, has_reverse_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_shortest_path_point(NULL, edges_sql, start_point, end_point, directed,
                                                         has_reverse_cost, restrictions_sql, max_distance);
END $$;

CREATE OR REPLACE FUNCTION turn_restrict_shortest_path_point(
    edges_sql        text,
    start_points     geometry[],
    end_points       geometry[],
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF point_path_batch_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_shortest_path_point',
                          ARRAY[edges_sql, start_points::text, end_points::text, directed::text, has_reverse_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_shortest_path_points(NULL, edges_sql, start_points, end_points, directed,
                                                          has_reverse_cost, restrictions_sql, max_distance);
END $$;

CREATE OR REPLACE FUNCTION turn_restrict_reached_edges(
    edges_sql        text,
    start_point      geometry,
    max_cost         float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF reached_edge_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_reached_edges',
                          ARRAY[edges_sql, start_point::text, max_cost::text, directed::text, has_reverse_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_reached_edges(NULL, edges_sql, start_point, max_cost, directed,
                                                   has_reverse_cost, restrictions_sql, max_distance);
END $$;

CREATE OR REPLACE FUNCTION turn_restrict_isochrones(
    edges_sql        text,
    start_point      geometry,
    budgets          float8[],
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500,
    buffer_width     float8 DEFAULT 20)
RETURNS SETOF isochrone_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_isochrones',
                          ARRAY[edges_sql, start_point::text, budgets::text, directed::text, has_reverse_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_isochrones(NULL, edges_sql, start_point, budgets, directed, has_reverse_cost,
                                                restrictions_sql, max_distance, buffer_width);
END $$;

-- The same on a prepared network: the network in place of the queries
-- and flags, the other arguments as they were.

CREATE FUNCTION turn_restrict_snap(
    network          prepared_network,
    points           geometry[],
    max_distance     float8 DEFAULT 500)
RETURNS SETOF snap_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_snap', ARRAY[network::text, points::text]);
    RETURN QUERY SELECT s.* FROM _trsp_network_edges(network) q,
                 LATERAL _trsp_snap('turn_restrict_snap', 'point', true, q.edges_sql, points, q.has_reverse_cost,
                                    max_distance) s;
END $$;

CREATE FUNCTION turn_restrict_snap(
    network          prepared_network,
    point            geometry,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF snap_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_snap', ARRAY[network::text, point::text]);
    RETURN QUERY SELECT s.* FROM _trsp_network_edges(network) q,
                 LATERAL _trsp_snap('turn_restrict_snap', 'point', false, q.edges_sql, ARRAY[point],
                                    q.has_reverse_cost, max_distance) s;
END $$;

CREATE FUNCTION turn_restrict_shortest_path_point(
    network          prepared_network,
    start_point      geometry,
    end_point        geometry,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF point_path_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_shortest_path_point', ARRAY[network::text, start_point::text, end_point::text]);
    RETURN QUERY SELECT * FROM _trsp_shortest_path_point(network, NULL, start_point, end_point, NULL, NULL, NULL,
                                                         max_distance);
END $$;

CREATE FUNCTION turn_restrict_shortest_path_point(
    network          prepared_network,
    start_points     geometry[],
    end_points       geometry[],
    max_distance     float8 DEFAULT 500)
RETURNS SETOF point_path_batch_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_shortest_path_point',
                          ARRAY[network::text, start_points::text, end_points::text]);
    RETURN QUERY SELECT * FROM _trsp_shortest_path_points(network, NULL, start_points, end_points, NULL, NULL, NULL,
                                                          max_distance);
END $$;

CREATE FUNCTION turn_restrict_reached_edges(
    network          prepared_network,
    start_point      geometry,
    max_cost         float8,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF reached_edge_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_reached_edges', ARRAY[network::text, start_point::text, max_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_reached_edges(network, NULL, start_point, max_cost, NULL, NULL, NULL,
                                                   max_distance);
END $$;

CREATE FUNCTION turn_restrict_isochrones(
    network          prepared_network,
    start_point      geometry,
    budgets          float8[],
    max_distance     float8 DEFAULT 500,
    buffer_width     float8 DEFAULT 20)
RETURNS SETOF isochrone_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_isochrones', ARRAY[network::text, start_point::text, budgets::text]);
    RETURN QUERY SELECT * FROM _trsp_isochrones(network, NULL, start_point, budgets, NULL, NULL, NULL,
                                                max_distance, buffer_width);
END $$;

-- The line joins the rows of the point function of its own form (so it
-- comes after both), which checks the arguments; both forms have the
-- network or the query first.
CREATE FUNCTION _trsp_shortest_path_line(network prepared_network, edges_sql text, start_point geometry,
                                         end_point geometry, directed bool, has_reverse_cost bool,
                                         restrictions_sql text, max_distance float8)
RETURNS geometry
LANGUAGE sql VOLATILE AS $$
    -- ST_MakeLine drops a piece's first point when it repeats the last one.
    SELECT ST_MakeLine(p.geom ORDER BY p.path_seq)
    FROM (SELECT * FROM turn_restrict_shortest_path_point(edges_sql, start_point, end_point, directed,
                                                          has_reverse_cost, restrictions_sql, max_distance)
          WHERE network IS NULL
          UNION ALL
          SELECT * FROM turn_restrict_shortest_path_point(network, start_point, end_point, max_distance)
          WHERE network IS NOT NULL) p
$$;

CREATE OR REPLACE FUNCTION turn_restrict_shortest_path_line(
    edges_sql        text,
    start_point      geometry,
    end_point        geometry,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS geometry
LANGUAGE sql VOLATILE AS $$
    SELECT _trsp_shortest_path_line(NULL, edges_sql, start_point, end_point, directed, has_reverse_cost,
                                    restrictions_sql, max_distance)
$$;

CREATE FUNCTION turn_restrict_shortest_path_line(
    network          prepared_network,
    start_point      geometry,
    end_point        geometry,
    max_distance     float8 DEFAULT 500)
RETURNS geometry
LANGUAGE sql VOLATILE AS $$
    SELECT _trsp_shortest_path_line(network, NULL, start_point, end_point, NULL, NULL, NULL, max_distance)
$$;

COMMENT ON FUNCTION turn_restrict_snap(prepared_network, geometry[], float8) IS
'turn_restrict_snap on the edge query the network was prepared from (read with the caller''s rights), for every point.';

COMMENT ON FUNCTION turn_restrict_snap(prepared_network, geometry, float8) IS
'turn_restrict_snap on the edge query the network was prepared from (read with the caller''s rights), for one point.';

COMMENT ON FUNCTION turn_restrict_shortest_path_point(prepared_network, geometry, geometry, float8) IS
'turn_restrict_shortest_path_point on a prepared network: snapped and drawn on the edge query it was prepared from, routed on the network.';

COMMENT ON FUNCTION turn_restrict_shortest_path_point(prepared_network, geometry[], geometry[], float8) IS
'Routes for every combination of a start point and an end point on a prepared network, from one batch call on it.';

COMMENT ON FUNCTION turn_restrict_shortest_path_line(prepared_network, geometry, geometry, float8) IS
'The route of turn_restrict_shortest_path_point on a prepared network as one LineString.';

COMMENT ON FUNCTION turn_restrict_reached_edges(prepared_network, geometry, float8, float8) IS
'turn_restrict_reached_edges on a prepared network: snapped and drawn on the edge query it was prepared from, reached on the network.';

COMMENT ON FUNCTION turn_restrict_isochrones(prepared_network, geometry, float8[], float8, float8) IS
'turn_restrict_isochrones on a prepared network: one reach call on it with the largest budget.';
