--
-- CREATE EXTENSION ... CASCADE brings the core and PostGIS; the fixtures.
--
CREATE EXTENSION velmora_trsp_postgis CASCADE;
SELECT extname, extversion = (SELECT default_version FROM pg_available_extensions a WHERE a.name = extname) AS current
FROM pg_extension WHERE extname LIKE 'velmora%' ORDER BY extname;

-- A point of the small network, in metres (UTM zone 10N).
CREATE FUNCTION at(x float8, y float8) RETURNS geometry LANGUAGE sql IMMUTABLE AS
$$ SELECT ST_SetSRID(ST_MakePoint(550000 + x, 4180000 + y), 32610) $$;

-- The README's 3 x 3 grid with 100 m blocks, vertex 1 at the top left:
--   1 -1- 2 -2- 3 (14: a loop from 3)
--   3     4     5        5 (3 -> 6) and 9 (5 -> 8) one-way,
--   4 -6- 5 -7- 6        13 (9 -> 10) closed both ways,
--   8     9    10        14 a loop at 3, three times as dear backwards
--   7 -11- 8 -12- 9 -13- 10
CREATE TABLE streets (id int4 PRIMARY KEY, source int4, target int4, cost float8, reverse_cost float8,
                      geom geometry(LineString, 32610));
INSERT INTO streets (id, source, target, cost, reverse_cost, geom)
SELECT id, s, t, c, r, ST_MakeLine(at(sx, sy), at(tx, ty)) FROM (VALUES
    (1, 1, 2, 100, 100, 0, 200, 100, 200), (2, 2, 3, 100, 100, 100, 200, 200, 200),
    (3, 1, 4, 100, 100, 0, 200, 0, 100), (4, 2, 5, 100, 100, 100, 200, 100, 100),
    (5, 3, 6, 100, -1, 200, 200, 200, 100), (6, 4, 5, 100, 100, 0, 100, 100, 100),
    (7, 5, 6, 100, 100, 100, 100, 200, 100), (8, 4, 7, 100, 100, 0, 100, 0, 0),
    (9, 5, 8, 100, -1, 100, 100, 100, 0), (10, 6, 9, 100, 100, 200, 100, 200, 0),
    (11, 7, 8, 100, 100, 0, 0, 100, 0), (12, 8, 9, 100, 100, 100, 0, 200, 0),
    (13, 9, 10, -1, -1, 200, 0, 300, 0)) v(id, s, t, c, r, sx, sy, tx, ty);
INSERT INTO streets
SELECT 14, 3, 3, ST_Length(g), 3 * ST_Length(g), g
FROM (SELECT ST_MakeLine(ARRAY[at(200, 200), at(300, 300), at(300, 200), at(200, 200)]) AS g) l;
CREATE INDEX ON streets USING gist (geom);
ANALYZE streets;

CREATE TABLE turns (target_id int4, via_path text, to_cost float8);
INSERT INTO turns VALUES (4, '1', 1e15), (6, '3', 5), (5, '2', 5);

-- The loader leaves geometry unindexed; routing between places wants both.
CREATE INDEX ON osm_edges USING gist (geom);
CREATE UNIQUE INDEX ON osm_edges (id);
ANALYZE osm_edges;

-- A statement's outcome: 'ok', or its SQLSTATE and message.
CREATE FUNCTION outcome(statement text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE statement;
    RETURN 'ok';
EXCEPTION WHEN OTHERS THEN
    RETURN SQLSTATE || ': ' || SQLERRM;
END $$;

-- A route's steps as text, the geometry in metres from the grid's corner.
CREATE FUNCTION steps_text(rows point_path_result[]) RETURNS SETOF text LANGUAGE sql AS $$
    SELECT format('%s %s %s %s %s %s', r.path_seq, r.vertex_id, r.edge_id, round(r.cost::numeric, 2),
                  round(r.agg_cost::numeric, 2),
                  coalesce(ST_AsText(ST_Translate(r.geom, -550000, -4180000), 2), '-'))
    FROM unnest(rows) r ORDER BY r.path_seq $$;
