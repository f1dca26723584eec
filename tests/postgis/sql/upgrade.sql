--
-- CREATE EXTENSION installs 1.1 (the 1.0 script, then the update script);
-- an installed 1.0 updates to the same objects, and what was built on
-- 1.0 keeps working through the update.
--
SELECT version FROM pg_available_extension_versions WHERE name = 'velmora_trsp_postgis' ORDER BY version;

-- The companion's objects, each with its definition and comment.
CREATE FUNCTION companion_objects() RETURNS TABLE (object text, definition text)
LANGUAGE sql AS $$
    SELECT pg_describe_object(m.classid, m.objid, 0),
           CASE WHEN m.classid = 'pg_proc'::regclass THEN pg_get_functiondef(m.objid)
                ELSE (SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ', ' ORDER BY a.attnum)
                      FROM pg_type t JOIN pg_attribute a ON a.attrelid = t.typrelid
                      WHERE t.oid = m.objid) END
           || coalesce(' -- ' || obj_description(m.objid, m.classid::regclass::text), '')
    FROM pg_depend m
    WHERE m.refclassid = 'pg_extension'::regclass AND m.deptype = 'e'
      AND m.refobjid = (SELECT oid FROM pg_extension WHERE extname = 'velmora_trsp_postgis')
$$;
CREATE TABLE fresh_objects AS SELECT * FROM companion_objects();

SET client_min_messages = warning;  -- CASCADE names the test helpers on its types
DROP EXTENSION velmora_trsp_postgis CASCADE;
RESET client_min_messages;
CREATE EXTENSION velmora_trsp_postgis VERSION '1.0';
-- A view on a 1.0 function: an update that dropped the function would fail.
CREATE VIEW saved_route AS
SELECT path_seq, edge_id, cost, ST_AsText(geom) AS geom
FROM turn_restrict_shortest_path_point('SELECT * FROM streets', at(50, 210), at(150, -5), true, true,
                                       'SELECT * FROM turns');
CREATE TABLE route_at_1_0 AS SELECT * FROM saved_route;
-- What the update adds and takes away.
SELECT 'added' AS change, object FROM (SELECT object FROM fresh_objects EXCEPT SELECT object FROM companion_objects()) a
UNION ALL
SELECT 'removed', object FROM (SELECT object FROM companion_objects() EXCEPT SELECT object FROM fresh_objects) r
ORDER BY 1, 2;

ALTER EXTENSION velmora_trsp_postgis UPDATE;
SELECT extversion FROM pg_extension WHERE extname = 'velmora_trsp_postgis';
-- Nothing differs from the fresh install, either way.
(SELECT * FROM companion_objects() EXCEPT SELECT * FROM fresh_objects)
UNION ALL
(SELECT * FROM fresh_objects EXCEPT SELECT * FROM companion_objects());
SELECT ARRAY(SELECT s::text FROM saved_route s ORDER BY path_seq) = ARRAY(SELECT s::text FROM route_at_1_0 s ORDER BY path_seq)
       AS same_route;
DROP VIEW saved_route;
DROP TABLE route_at_1_0, fresh_objects;

-- 1.1 routes on the core's prepared networks, which came with its 1.3: on
-- an older core neither an install nor the update goes ahead.
DROP EXTENSION velmora_trsp_postgis;
DROP EXTENSION velmora_trsp;
CREATE EXTENSION velmora_trsp VERSION '1.2';
SELECT outcome('CREATE EXTENSION velmora_trsp_postgis');
CREATE EXTENSION velmora_trsp_postgis VERSION '1.0';
SELECT outcome('ALTER EXTENSION velmora_trsp_postgis UPDATE');
ALTER EXTENSION velmora_trsp UPDATE;
ALTER EXTENSION velmora_trsp_postgis UPDATE;
SELECT extname, extversion = (SELECT default_version FROM pg_available_extensions a WHERE a.name = extname) AS current
FROM pg_extension WHERE extname LIKE 'velmora%' ORDER BY extname;
DROP FUNCTION companion_objects();
