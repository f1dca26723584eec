--
-- The packaged PostGIS companion in a new database: CREATE EXTENSION ...
-- CASCADE brings the core and PostGIS, and a route between two points
-- runs along a small two-street network.  Prints "check|t or f" lines.
--
SET client_min_messages = warning;  -- the NOTICE of CASCADE is no check line
CREATE EXTENSION velmora_trsp_postgis CASCADE;
CREATE TEMP TABLE streets (id int4, source int4, target int4, cost float8, reverse_cost float8, geom geometry);
INSERT INTO streets VALUES
    (1, 1, 2, 100, 100, 'SRID=32610;LINESTRING(0 0, 100 0)'),
    (2, 2, 3, 100, -1, 'SRID=32610;LINESTRING(100 0, 100 100)');
SELECT 'velmora_trsp_postgis at its default version',
       (SELECT extversion FROM pg_extension WHERE extname = 'velmora_trsp_postgis')
       = (SELECT default_version FROM pg_available_extensions WHERE name = 'velmora_trsp_postgis');
SELECT 'a route between two points, cut at both ends',
       array_agg(format('%s %s %s', vertex_id, edge_id, cost) ORDER BY path_seq) = '{"-1 1 50","2 2 25"}'
       AND ST_Length(turn_restrict_shortest_path_line('SELECT * FROM streets', 'SRID=32610;POINT(50 3)'::geometry,
                                                      'SRID=32610;POINT(97 25)'::geometry, true, true)) = 75
FROM turn_restrict_shortest_path_point('SELECT * FROM streets', 'SRID=32610;POINT(50 3)'::geometry, 'SRID=32610;POINT(97 25)'::geometry,
                                       true, true);
DROP EXTENSION velmora_trsp_postgis;
