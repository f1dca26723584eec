-- velmora_trsp_postgis 1.0: routes between places given as PostGIS points,
-- over velmora_trsp's edge functions.
\echo Use "CREATE EXTENSION velmora_trsp_postgis CASCADE" to load this file. \quit

-- The bodies call PostGIS and velmora_trsp unqualified, so both must be on
-- the caller's search_path (they are when created in public); the edge and
-- restriction queries run with the caller's search_path too, which a SET
-- clause on these functions would change.

-- Where a point lies on the network: the edge, the position to pass to the
-- edge form (a fraction of the edge's length in metres, 0 at its source),
-- the same place as a fraction of the line's own coordinates (what
-- ST_LineLocatePoint gives, for ST_LineSubstring), the distance in metres
-- and the point on the edge.  edge_id is NULL when no edge is close enough.
CREATE TYPE snap_result AS (
    point_index   int4,
    edge_id       int4,
    position      float8,
    line_position float8,
    distance      float8,
    snapped_point geometry
);

-- One step of a route between two points: the edge form's row, the total
-- so far and the part of the edge travelled, in the direction of travel.
CREATE TYPE point_path_result AS (
    path_seq  int4,
    vertex_id int4,
    edge_id   int4,
    cost      float8,
    agg_cost  float8,
    geom      geometry
);

CREATE TYPE point_path_batch_result AS (
    path_id        int4,
    path_seq       int4,
    start_index    int4,
    end_index      int4,
    start_edge     int4,
    start_position float8,
    end_edge       int4,
    end_position   float8,
    vertex_id      int4,
    edge_id        int4,
    cost           float8,
    agg_cost       float8,
    geom           geometry
);

-- Raises from inside a query (a CASE branch is evaluated only when taken);
-- the first argument only gives the result its type.
CREATE FUNCTION _trsp_raise(result_type anyelement, sqlstate text, message text, detail text DEFAULT NULL)
RETURNS anyelement LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = sqlstate, MESSAGE = message, DETAIL = coalesce(detail, '');
END $$;

CREATE FUNCTION _trsp_require(fn text, args anyarray) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    FOR i IN 1 .. cardinality(args) LOOP
        IF args[i] IS NULL THEN
            RAISE EXCEPTION '%(): Argument % may not be NULL', fn, i USING ERRCODE = '22004';
        END IF;
    END LOOP;
END $$;

-- The SRID of the edge query's geometry (NULL when it has no geometry at
-- all), after checking that it has a geom column of LineStrings.  Reads the
-- first rows only.
CREATE FUNCTION _trsp_edge_srid(edges_sql text) RETURNS int4
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    first_row jsonb;
    geom_type text;
    srid int4;
    kind text;
    id_of_kind text;
BEGIN
    EXECUTE format('SELECT to_jsonb(q) FROM (%s) q LIMIT 1', edges_sql) INTO first_row;
    IF first_row IS NULL THEN
        RETURN NULL;
    END IF;
    IF NOT first_row ? 'geom' THEN
        RAISE EXCEPTION 'Error, edge query must return a column ''geom'' (a LineString from source to target)'
            USING ERRCODE = '42703';
    END IF;
    EXECUTE format('SELECT pg_typeof(q.geom)::text FROM (%s) q LIMIT 1', edges_sql) INTO geom_type;
    IF geom_type <> 'geometry' THEN
        RAISE EXCEPTION 'Error, column ''geom'' must be of type geometry, not %', geom_type
            USING ERRCODE = '42804';
    END IF;
    EXECUTE format('SELECT ST_SRID(q.geom), GeometryType(q.geom), q.id::text FROM (%s) q
                    WHERE q.geom IS NOT NULL LIMIT 1', edges_sql) INTO srid, kind, id_of_kind;
    IF kind IS NOT NULL AND kind <> 'LINESTRING' THEN
        RAISE EXCEPTION 'Error, edge % has a % geometry, ''geom'' must be a LineString', id_of_kind, kind
            USING ERRCODE = '22023';
    END IF;
    RETURN srid;
END $$;

-- Whether distances in this SRID are taken on the sphere (longitude and
-- latitude) rather than in the plane (the SRID's units, taken as metres).
CREATE FUNCTION _trsp_geographic(srid int4) RETURNS bool
LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT proj4text LIKE '%+proj=longlat%' FROM spatial_ref_sys s WHERE s.srid = $1), false)
$$;

-- The points, checked and in the edges' SRID.  label names a point in
-- errors: 'start point' becomes 'start point 3' when numbered.
CREATE FUNCTION _trsp_points(fn text, label text, numbered bool, points geometry[], edge_srid int4)
RETURNS geometry[] LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    bad_index int8;
    problem text;
    code text;
    result geometry[];
BEGIN
    IF array_ndims(points) > 1 THEN
        RAISE EXCEPTION '%(): the % array must be one-dimensional', fn, label USING ERRCODE = '2202E';
    END IF;
    SELECT u.i, c.problem, c.code INTO bad_index, problem, code
    FROM unnest(points) WITH ORDINALITY AS u(p, i)
    CROSS JOIN LATERAL (SELECT CASE
        WHEN u.p IS NULL THEN 'is NULL'
        WHEN GeometryType(u.p) <> 'POINT' THEN format('is a %s, not a point', GeometryType(u.p))
        WHEN ST_IsEmpty(u.p) THEN 'is empty'
        WHEN ST_X(u.p) IN ('NaN', 'Infinity', '-Infinity') OR ST_Y(u.p) IN ('NaN', 'Infinity', '-Infinity')
            THEN 'has a coordinate that is not a finite number'
        WHEN edge_srid IS NOT NULL AND ST_SRID(u.p) <> edge_srid AND (ST_SRID(u.p) = 0 OR edge_srid = 0)
            THEN format('has SRID %s and the edges'' geometry SRID %s: give both an SRID (ST_SetSRID) to transform between them',
                        ST_SRID(u.p), edge_srid)
        END AS problem,
        CASE WHEN u.p IS NULL THEN '22004' ELSE '22023' END AS code) c
    WHERE c.problem IS NOT NULL ORDER BY u.i LIMIT 1;
    IF bad_index IS NOT NULL THEN
        RAISE EXCEPTION '%(): % %', fn, label || CASE WHEN numbered THEN ' ' || bad_index ELSE '' END, problem
            USING ERRCODE = code;
    END IF;
    IF edge_srid IS NULL THEN
        RETURN points;
    END IF;
    SELECT array_agg(CASE WHEN ST_SRID(u.p) = edge_srid THEN ST_Force2D(u.p)
                          ELSE ST_Force2D(ST_Transform(u.p, edge_srid)) END ORDER BY u.i)
    INTO result FROM unnest(points) WITH ORDINALITY AS u(p, i);
    RETURN coalesce(result, '{}');
END $$;

-- The nearest travellable edge of every point within max_distance metres.
-- First the nearest edge in the SRID's own coordinates (which a GiST index
-- on geom answers), whose distance in metres bounds the search; then every
-- edge whose box meets that distance around the point (again the index),
-- nearest in metres first, the lowest id on a tie.  In longitude and
-- latitude the two orders differ, so the second step is what makes the
-- answer the nearest in metres.
CREATE FUNCTION _trsp_snap(fn text, label text, numbered bool, edges_sql text, points geometry[],
                           has_reverse_cost bool, max_distance float8)
RETURNS SETOF snap_result LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    srid int4 := _trsp_edge_srid(edges_sql);
    geographic bool := _trsp_geographic(srid);
    travellable text := CASE WHEN has_reverse_cost THEN 'q.cost >= 0 OR q.reverse_cost >= 0' ELSE 'q.cost >= 0' END;
    distance_to text;
    search_box text;
BEGIN
    IF max_distance IS NULL OR max_distance < 0 OR max_distance = 'NaN' THEN
        RAISE EXCEPTION '%(): max_distance must be a number of metres, 0 or more, not %', fn,
            coalesce(max_distance::text, 'NULL') USING ERRCODE = '22023';
    END IF;
    points := _trsp_points(fn, label, numbered, points, srid);
    IF srid IS NULL THEN
        -- No edge has a geometry: nothing to snap to.
        RETURN QUERY SELECT u.i::int4, NULL::int4, NULL::float8, NULL::float8, NULL::float8, NULL::geometry
                     FROM unnest(points) WITH ORDINALITY AS u(p, i);
    ELSE
        IF geographic THEN
            -- On the sphere, as the loader measures length_m.  A degree of
            -- latitude is 111,195 m there, one of longitude that times the
            -- cosine of the latitude, smallest on the side nearer the pole.
            distance_to := 'ST_Distance(%1$s::geography, %2$s::geography, false)';
            search_box := 'ST_Expand(r.pt, CASE WHEN abs(ST_Y(r.pt)) + r.reach / 110000 >= 89 THEN 360
                               ELSE r.reach / (110000 * cos(radians(abs(ST_Y(r.pt)) + r.reach / 110000))) END,
                               r.reach / 110000)';
        ELSE
            distance_to := 'ST_Distance(%1$s, %2$s)';
            search_box := 'ST_Expand(r.pt, r.reach)';
        END IF;
        RETURN QUERY EXECUTE format($q$
            WITH pts AS (SELECT u.i::int4 AS i, u.p AS pt FROM unnest($1) WITH ORDINALITY AS u(p, i)),
            first_guess AS (
                SELECT pts.i, pts.pt, least(%4$s, $2) AS reach
                FROM pts
                LEFT JOIN LATERAL (SELECT q.geom FROM (%1$s) q WHERE q.geom IS NOT NULL AND (%2$s)
                                   ORDER BY q.geom <-> pts.pt LIMIT 1) g ON true),
            nearest AS (
                SELECT r.i, r.pt, b.id, b.geom, b.distance
                FROM first_guess r
                LEFT JOIN LATERAL (SELECT q.id::int4 AS id, q.geom, %3$s AS distance FROM (%1$s) q
                                   WHERE q.geom && %5$s AND q.geom IS NOT NULL AND (%2$s) AND %3$s <= r.reach
                                   ORDER BY 3, 1 LIMIT 1) b ON r.reach IS NOT NULL),
            located AS (
                SELECT n.*, CASE WHEN n.geom IS NULL THEN NULL
                                 WHEN GeometryType(n.geom) <> 'LINESTRING' THEN
                                     _trsp_raise(NULL::float8, '22023', format(
                                         'Error, edge %%s has a %%s geometry, ''geom'' must be a LineString',
                                         n.id, GeometryType(n.geom)))
                                 ELSE ST_LineLocatePoint(n.geom, n.pt) END AS line_position
                FROM nearest n)
            SELECT l.i, l.id,
                   CASE WHEN NOT $3 OR l.line_position IN (0, 1) THEN l.line_position
                        ELSE coalesce(least(1, greatest(0,
                                 ST_Length(ST_LineSubstring(l.geom, 0, l.line_position)::geography, false)
                                 / nullif(ST_Length(l.geom::geography, false), 0))), l.line_position) END,
                   l.line_position, l.distance,
                   CASE WHEN l.id IS NOT NULL THEN ST_LineInterpolatePoint(l.geom, l.line_position) END
            FROM located l ORDER BY l.i $q$,
            edges_sql, travellable,
            format(distance_to, 'q.geom', 'r.pt'), format(distance_to, 'g.geom', 'pts.pt'), search_box)
        USING points, max_distance, geographic;
    END IF;
END $$;

-- The snap a route needs: every point must have an edge.
CREATE FUNCTION _trsp_snap_all(fn text, label text, numbered bool, edges_sql text, points geometry[],
                               has_reverse_cost bool, max_distance float8)
RETURNS snap_result[] LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    snapped snap_result[];
    missing snap_result;
BEGIN
    SELECT array_agg(s ORDER BY s.point_index) INTO snapped
    FROM _trsp_snap(fn, label, numbered, edges_sql, points, has_reverse_cost, max_distance) s;
    SELECT * INTO missing FROM unnest(snapped) s WHERE s.edge_id IS NULL ORDER BY s.point_index LIMIT 1;
    IF missing.point_index IS NOT NULL THEN
        RAISE EXCEPTION '%(): % has no travellable edge within % m', fn,
            label || CASE WHEN numbered THEN ' ' || missing.point_index ELSE '' END, max_distance
            USING ERRCODE = '22023',
                  DETAIL = format('The point is %s; edges without geometry and edges closed both ways do not count.',
                                  ST_AsText(points[missing.point_index]));
    END IF;
    RETURN coalesce(snapped, '{}');
END $$;

-- The edge query as the core reads it: without geom, so that a plain
-- selection reads no geometry.
CREATE FUNCTION _trsp_core_sql(edges_sql text, has_reverse_cost bool) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT format('SELECT q.id, q.source, q.target, q.cost%s FROM (%s) q',
                  CASE WHEN has_reverse_cost THEN ', q.reverse_cost' ELSE '' END, edges_sql)
$$;

-- The part of a line from line position a to line position b, oriented
-- from a to b; a = b gives a line of two equal points.
CREATE FUNCTION _trsp_part(line geometry, a float8, b float8) RETURNS geometry
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a = 0 AND b = 1 THEN line
                WHEN a = 1 AND b = 0 THEN ST_Reverse(line)
                WHEN a = b THEN ST_MakeLine(ST_LineInterpolatePoint(line, a), ST_LineInterpolatePoint(line, a))
                WHEN a < b THEN ST_LineSubstring(line, a, b)
                ELSE ST_Reverse(ST_LineSubstring(line, b, a)) END
$$;

-- The travelled part of every step of one or more paths.  The steps come
-- as parallel arrays in path order; each row carries its path's start and
-- end: the position passed to the edge form (at) and on the line
-- (line_at).  A step's direction: a whole edge runs from the vertex it is
-- entered at; the start part towards the vertex the next step enters at
-- (or towards the end on the same edge); the end part from the vertex it
-- is entered at.  A loop edge (source = target) is left and entered at the
-- same vertex either way, so it goes the way that costs less, as the
-- search chose it (forward on a tie).
CREATE FUNCTION _trsp_pieces(edges_sql text, has_reverse_cost bool, path_ids int4[], vertex_ids int4[],
                             edge_ids int4[], costs float8[], start_at float8[], start_line_at float8[],
                             end_at float8[], end_line_at float8[])
RETURNS TABLE (path_id int4, path_seq int4, vertex_id int4, edge_id int4, cost float8, agg_cost float8,
               geom geometry)
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RETURN QUERY EXECUTE format($q$
        WITH steps AS (
            SELECT u.*, row_number() OVER w AS seq, lead(u.vertex_id) OVER w AS next_vertex,
                   lead(u.k) OVER w IS NULL AS last_step, sum(u.cost) OVER w AS so_far
            FROM unnest($1, $2, $3, $4, $5, $6, $7, $8) WITH ORDINALITY
                 AS u(path_id, vertex_id, edge_id, cost, start_at, start_line_at, end_at, end_line_at, k)
            WINDOW w AS (PARTITION BY u.path_id ORDER BY u.k)),
        edges AS (
            SELECT DISTINCT ON (q.id) q.id::int4 AS id, q.source, q.target, q.cost::float8 AS cost,
                   %2$s AS reverse_cost, q.geom
            FROM (%1$s) q WHERE q.id = ANY($3)),
        directed AS (
            SELECT s.*, e.geom AS line,
                   s.vertex_id = -1 AS from_start,
                   s.last_step AND s.edge_id <> -1 AND s.end_at NOT IN (0, 1) AS to_end,
                   CASE
                       WHEN e.id IS NULL THEN NULL
                       WHEN e.geom IS NULL THEN _trsp_raise(NULL::bool, '22004',
                           format('Error, edge %%s of the route has no geometry', e.id))
                       WHEN GeometryType(e.geom) <> 'LINESTRING' THEN _trsp_raise(NULL::bool, '22023',
                           format('Error, edge %%s has a %%s geometry, ''geom'' must be a LineString',
                                  e.id, GeometryType(e.geom)))
                       WHEN e.source <> e.target THEN
                           CASE WHEN s.vertex_id = -1 THEN
                                    CASE WHEN s.next_vertex IS NULL THEN s.start_at <= s.end_at
                                         ELSE s.next_vertex = e.target END
                                ELSE s.vertex_id = e.source END
                       WHEN s.vertex_id = -1 AND s.next_vertex IS NULL THEN s.start_at <= s.end_at
                       WHEN e.reverse_cost < 0 THEN true
                       WHEN e.cost < 0 THEN false
                       WHEN s.vertex_id = -1 THEN e.cost * (1 - s.start_at) <= e.reverse_cost * s.start_at
                       WHEN s.last_step AND s.end_at NOT IN (0, 1) THEN e.cost * s.end_at <= e.reverse_cost * (1 - s.end_at)
                       ELSE e.cost <= e.reverse_cost
                   END AS forward
            FROM steps s LEFT JOIN edges e ON e.id = s.edge_id AND s.edge_id <> -1),
        parts AS (
            SELECT d.*,
                   CASE WHEN d.from_start THEN d.start_line_at WHEN d.forward THEN 0 ELSE 1 END AS a,
                   CASE WHEN d.to_end THEN d.end_line_at WHEN d.forward THEN 1 ELSE 0 END AS b
            FROM directed d)
        SELECT p.path_id, p.seq::int4, p.vertex_id, p.edge_id, p.cost, p.so_far,
               CASE WHEN p.forward IS NOT NULL THEN _trsp_part(p.line, p.a, p.b) END
        FROM parts p ORDER BY p.k $q$,
        edges_sql, CASE WHEN has_reverse_cost THEN 'q.reverse_cost::float8' ELSE '-1::float8' END)
    USING path_ids, vertex_ids, edge_ids, costs, start_at, start_line_at, end_at, end_line_at;
END $$;

CREATE FUNCTION turn_restrict_snap(
    edges_sql        text,
    points           geometry[],
    has_reverse_cost bool,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF snap_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_snap', ARRAY[edges_sql, points::text, has_reverse_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_snap('turn_restrict_snap', 'point', true, edges_sql, points,
                                          has_reverse_cost, max_distance);
END $$;

CREATE FUNCTION turn_restrict_snap(
    edges_sql        text,
    point            geometry,
    has_reverse_cost bool,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF snap_result
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    PERFORM _trsp_require('turn_restrict_snap', ARRAY[edges_sql, point::text, has_reverse_cost::text]);
    RETURN QUERY SELECT * FROM _trsp_snap('turn_restrict_snap', 'point', false, edges_sql, ARRAY[point],
                                          has_reverse_cost, max_distance);
END $$;

CREATE FUNCTION turn_restrict_shortest_path_point(
    edges_sql        text,
    start_point      geometry,
    end_point        geometry,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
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
    PERFORM _trsp_require(fn, ARRAY[edges_sql, start_point::text, end_point::text, directed::text,
                                    has_reverse_cost::text]);
    s := (_trsp_snap_all(fn, 'start point', false, edges_sql, ARRAY[start_point], has_reverse_cost, max_distance))[1];
    t := (_trsp_snap_all(fn, 'end point', false, edges_sql, ARRAY[end_point], has_reverse_cost, max_distance))[1];
    SELECT array_agg(r.vertex_id ORDER BY r.n), array_agg(r.edge_id ORDER BY r.n), array_agg(r.cost ORDER BY r.n)
    INTO vertex_ids, edge_ids, costs
    FROM turn_restrict_shortest_path_edge(_trsp_core_sql(edges_sql, has_reverse_cost),
                                          s.edge_id, s.position, t.edge_id, t.position,
                                          directed, has_reverse_cost, restrictions_sql)
         WITH ORDINALITY AS r(vertex_id, edge_id, cost, n);
    n := coalesce(cardinality(edge_ids), 0);
    RETURN QUERY
        SELECT p.path_seq, p.vertex_id, p.edge_id, p.cost, p.agg_cost, p.geom
        FROM _trsp_pieces(edges_sql, has_reverse_cost, array_fill(1, ARRAY[n]), vertex_ids, edge_ids, costs,
                          array_fill(s.position, ARRAY[n]), array_fill(s.line_position, ARRAY[n]),
                          array_fill(t.position, ARRAY[n]), array_fill(t.line_position, ARRAY[n])) p;
END $$;

CREATE FUNCTION turn_restrict_shortest_path_point(
    edges_sql        text,
    start_points     geometry[],
    end_points       geometry[],
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF point_path_batch_result
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fn constant text := 'turn_restrict_shortest_path_point';
    starts snap_result[];
    ends snap_result[];
BEGIN
    PERFORM _trsp_require(fn, ARRAY[edges_sql, start_points::text, end_points::text, directed::text,
                                    has_reverse_cost::text]);
    starts := _trsp_snap_all(fn, 'start point', true, edges_sql, start_points, has_reverse_cost, max_distance);
    ends := _trsp_snap_all(fn, 'end point', true, edges_sql, end_points, has_reverse_cost, max_distance);
    -- The core answers each distinct pair of snapped points once; every
    -- pair of indexes whose points snapped there gets those rows.
    RETURN QUERY
    WITH answer AS (
        SELECT r.* FROM turn_restrict_shortest_path_edge(
            _trsp_core_sql(edges_sql, has_reverse_cost),
            ARRAY(SELECT u.edge_id FROM unnest(starts) u ORDER BY u.point_index),
            ARRAY(SELECT u.position FROM unnest(starts) u ORDER BY u.point_index),
            ARRAY(SELECT u.edge_id FROM unnest(ends) u ORDER BY u.point_index),
            ARRAY(SELECT u.position FROM unnest(ends) u ORDER BY u.point_index),
            directed, has_reverse_cost, restrictions_sql) r),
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

CREATE FUNCTION turn_restrict_shortest_path_line(
    edges_sql        text,
    start_point      geometry,
    end_point        geometry,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS geometry
LANGUAGE sql VOLATILE AS $$
    -- ST_MakeLine drops a piece's first point when it repeats the last one.
    SELECT ST_MakeLine(p.geom ORDER BY p.path_seq)
    FROM turn_restrict_shortest_path_point(edges_sql, start_point, end_point, directed, has_reverse_cost,
                                           restrictions_sql, max_distance) p
$$;

COMMENT ON TYPE snap_result IS
'Where a point lies on the network: edge_id (NULL: no travellable edge within max_distance), position (the fraction of the edge''s length in metres from its source, as the edge form takes it), line_position (the fraction of the line, as ST_LineLocatePoint gives it), distance in metres, and the point on the edge.';

COMMENT ON TYPE point_path_result IS
'One step of a route between two points: the row of turn_restrict_shortest_path_edge, agg_cost (the running total of cost) and geom, the part of the edge travelled, oriented in the direction of travel (NULL on the closing row).';

COMMENT ON TYPE point_path_batch_result IS
'One step of one route of a batch between points: start_index and end_index number the points in their arrays; the rest as in point_path_result and edge_path_batch_result.';

COMMENT ON FUNCTION turn_restrict_snap(text, geometry[], bool, float8) IS
'The nearest edge of edges_sql (with a geom column of LineStrings, source to target) that can be travelled in at least one direction, for every point, within max_distance metres (default 500).';

COMMENT ON FUNCTION turn_restrict_snap(text, geometry, bool, float8) IS
'The nearest travellable edge of edges_sql to one point, within max_distance metres (default 500).';

COMMENT ON FUNCTION turn_restrict_shortest_path_point(text, geometry, geometry, bool, bool, text, float8) IS
'The least-cost route from the place of start_point to that of end_point: both snapped to their nearest travellable edges, then turn_restrict_shortest_path_edge with those edges and positions, each step with its cost so far and the geometry travelled.';

COMMENT ON FUNCTION turn_restrict_shortest_path_point(text, geometry[], geometry[], bool, bool, text, float8) IS
'Routes for every combination of a start point and an end point (start order, then end order), from one read of the network by the edge form''s batch call.';

COMMENT ON FUNCTION turn_restrict_shortest_path_line(text, geometry, geometry, bool, bool, text, float8) IS
'The route of turn_restrict_shortest_path_point as one LineString: the travelled parts joined end to start.';

-- What can be reached from a point: the core's driving distance from the
-- snapped point, with the reached part of every traversal as geometry,
-- and isochrones built from those parts.

-- One traversal reached from a point: the row of turn_restrict_driving_distance
-- and the part of the edge within the budget, oriented in the direction of
-- travel (NULL for an edge without geometry).
CREATE TYPE reached_edge_result AS (
    edge_id     int4,
    forward     bool,
    from_vertex int4,
    start_cost  float8,
    end_cost    float8,
    fraction    float8,
    geom        geometry
);

CREATE TYPE isochrone_result AS (
    budget_index int4,
    budget       float8,
    geom         geometry
);

-- The line position of the place a fraction `at` of the edge's length in
-- metres from its start, the inverse of what the snap computes.  On the
-- sphere segment by segment (a segment's metres are near enough linear in
-- its coordinates); in the plane the two are the same.
CREATE FUNCTION _trsp_line_at(line geometry, at float8, geographic bool) RETURNS float8
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN NOT geographic OR at <= 0 OR at >= 1 THEN at ELSE coalesce((
        WITH segments AS (
            SELECT d.path[1] AS k, ST_Length(d.geom) AS planar, ST_Length(d.geom::geography, false) AS metres
            FROM ST_DumpSegments(line) d),
        runs AS (
            SELECT s.*, sum(s.planar) OVER w - s.planar AS planar_before, sum(s.metres) OVER w - s.metres AS metres_before,
                   sum(s.planar) OVER () AS planar_total, sum(s.metres) OVER () AS metres_total
            FROM segments s WINDOW w AS (ORDER BY s.k))
        SELECT least(1, greatest(0, (r.planar_before + r.planar * least(1, greatest(0,
                   (at * r.metres_total - r.metres_before) / r.metres))) / nullif(r.planar_total, 0)))
        FROM runs r WHERE r.metres > 0 AND r.metres_before + r.metres >= at * r.metres_total
        ORDER BY r.k LIMIT 1), at) END
$$;

-- The budgets, checked: a one-dimensional array of numbers 0 or more
-- (Infinity included).  label names them in errors.
CREATE FUNCTION _trsp_budgets(fn text, label text, budgets float8[]) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    bad_index int8;
    bad float8;
BEGIN
    IF array_ndims(budgets) > 1 THEN
        RAISE EXCEPTION '%(): the % array must be one-dimensional', fn, label USING ERRCODE = '2202E';
    END IF;
    SELECT u.i, u.v INTO bad_index, bad FROM unnest(budgets) WITH ORDINALITY AS u(v, i)
    WHERE u.v IS NULL OR u.v < 0 OR u.v = 'NaN' ORDER BY u.i LIMIT 1;
    IF bad_index IS NULL THEN
        RETURN;
    ELSIF bad IS NULL THEN
        RAISE EXCEPTION '%(): % % is NULL', fn, label, bad_index USING ERRCODE = '22004';
    ELSE
        RAISE EXCEPTION '%(): % % must be 0 or more, not %', fn, label, bad_index, bad USING ERRCODE = '22023';
    END IF;
END $$;

-- Every traversal reached from the snapped point s within each budget,
-- from one core call with the largest budget.  Within a smaller budget b a
-- traversal is reached when it can be begun within b and some of it is,
-- or when it ends within b (as the core lists it), and its share is
-- (b - start_cost) / (end_cost - start_cost) up to 1.  The part's
-- geometry starts where the traversal does: at the vertex it leaves, or
-- at the point for the part of the point's own edge.
CREATE FUNCTION _trsp_reach(edges_sql text, s snap_result, budgets float8[], directed bool,
                            has_reverse_cost bool, restrictions_sql text)
RETURNS TABLE (budget_index int4, edge_id int4, forward bool, from_vertex int4, start_cost float8,
               end_cost float8, fraction float8, geom geometry)
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    largest float8 := (SELECT max(u) FROM unnest(budgets) u);
    geographic bool := _trsp_geographic(_trsp_edge_srid(edges_sql));
BEGIN
    IF largest IS NULL THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE format($q$
        WITH reach AS (
            SELECT r.* FROM turn_restrict_driving_distance(%2$L, ARRAY[$1], ARRAY[$2], $3, $4, $5, $6)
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
        edges_sql, _trsp_core_sql(edges_sql, has_reverse_cost))
    USING s.edge_id, s.position, largest, directed, has_reverse_cost, restrictions_sql, budgets,
          s.line_position, geographic;
END $$;

-- A buffer of width metres: on the sphere through the geography type (a
-- planar projection PostGIS picks for the extent), else in the SRID's units.
CREATE FUNCTION _trsp_buffer(g geometry, width float8, geographic bool) RETURNS geometry
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN geographic THEN ST_Buffer(g::geography, width)::geometry ELSE ST_Buffer(g, width) END
$$;

CREATE FUNCTION turn_restrict_reached_edges(
    edges_sql        text,
    start_point      geometry,
    max_cost         float8,
    directed         bool,
    has_reverse_cost bool,
    restrictions_sql text DEFAULT NULL,
    max_distance     float8 DEFAULT 500)
RETURNS SETOF reached_edge_result
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    fn constant text := 'turn_restrict_reached_edges';
    s snap_result;
BEGIN
    PERFORM _trsp_require(fn, ARRAY[edges_sql, start_point::text, max_cost::text, directed::text,
                                    has_reverse_cost::text]);
    IF max_cost < 0 OR max_cost = 'NaN' THEN
        RAISE EXCEPTION '%(): max_cost must be 0 or more, not %', fn, max_cost USING ERRCODE = '22023';
    END IF;
    s := (_trsp_snap_all(fn, 'start point', false, edges_sql, ARRAY[start_point], has_reverse_cost, max_distance))[1];
    RETURN QUERY SELECT r.edge_id, r.forward, r.from_vertex, r.start_cost, r.end_cost, r.fraction, r.geom
                 FROM _trsp_reach(edges_sql, s, ARRAY[max_cost], directed, has_reverse_cost, restrictions_sql) r;
END $$;

-- Each budget's polygon is the union of the buffer of its reached parts
-- and of the snapped point, buffer_width metres wide, and of the polygon
-- of the next smaller budget: so it covers every point reachable within
-- it, and the polygons of larger budgets cover those of smaller ones by
-- construction, not by the chance of two buffers' rounding.
CREATE FUNCTION turn_restrict_isochrones(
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
DECLARE
    fn constant text := 'turn_restrict_isochrones';
    s snap_result;
    geographic bool;
    distinct_budgets float8[];
    polygon geometry;
    result isochrone_result[] := '{}';
    b record;
BEGIN
    PERFORM _trsp_require(fn, ARRAY[edges_sql, start_point::text, budgets::text, directed::text,
                                    has_reverse_cost::text]);
    PERFORM _trsp_budgets(fn, 'budget', budgets);
    -- NaN sorts above every number here, and would reach the buffer.
    IF buffer_width IS NULL OR NOT buffer_width > 0 OR buffer_width IN ('NaN', 'Infinity') THEN
        RAISE EXCEPTION '%(): buffer_width must be a number of metres more than 0, not %', fn,
            coalesce(buffer_width::text, 'NULL') USING ERRCODE = '22023';
    END IF;
    s := (_trsp_snap_all(fn, 'start point', false, edges_sql, ARRAY[start_point], has_reverse_cost, max_distance))[1];
    geographic := _trsp_geographic(ST_SRID(s.snapped_point));
    -- Each distinct budget once, smallest first.  A level buffers only the
    -- parts that grew since the level before (the rest is inside its
    -- polygon already), each on its own, and unites them in one cascaded
    -- union: far cheaper than one buffer of every part at once.
    distinct_budgets := ARRAY(SELECT DISTINCT u FROM unnest(budgets) u ORDER BY u);
    FOR b IN
        WITH reach AS (SELECT * FROM _trsp_reach(edges_sql, s, distinct_budgets, directed, has_reverse_cost,
                                                 restrictions_sql)),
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

COMMENT ON TYPE reached_edge_result IS
'One traversal reached from a point: the row of turn_restrict_driving_distance (fraction: the share of the traversal within the budget) and geom, the part of the edge within the budget, oriented in the direction of travel.';

COMMENT ON TYPE isochrone_result IS
'One isochrone: budget_index numbers the budget in its array, geom is the area reachable within it (a Polygon or MultiPolygon in the edges'' SRID).';

COMMENT ON FUNCTION turn_restrict_reached_edges(text, geometry, float8, bool, bool, text, float8) IS
'Every edge traversal that can be begun within max_cost from the place of start_point (snapped as the route functions snap), with the part of the edge within the budget as a LineString, for drawing.';

COMMENT ON FUNCTION turn_restrict_isochrones(text, geometry, float8[], bool, bool, text, float8, float8) IS
'One polygon per budget: the reached parts of the network from the place of start_point within it, buffered by buffer_width metres (default 20) and united with the polygons of the smaller budgets; one reach call with the largest budget.';
