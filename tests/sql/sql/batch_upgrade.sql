--
-- CREATE EXTENSION installs 1.3 (the 1.0 script, then the update scripts),
-- and an installed 1.0 updates to exactly the same objects.
--
SELECT version FROM pg_available_extension_versions WHERE name = 'velmora_trsp' ORDER BY version;
SELECT extversion FROM pg_extension WHERE extname = 'velmora_trsp';

-- The extension's objects with their definitions and comments.
CREATE FUNCTION extension_objects() RETURNS TABLE (object text, definition text)
LANGUAGE sql AS $$
    SELECT pg_describe_object(d.classid, d.objid, d.objsubid),
           coalesce(pg_get_functiondef(p.oid), format_type(t.oid, NULL) || ' ' ||
                    (SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ', ' ORDER BY a.attnum)
                     FROM pg_attribute a WHERE a.attrelid = t.typrelid)) ||
           coalesce(' -- ' || obj_description(d.objid, d.classid::regclass::text), '')
    FROM pg_depend d
    LEFT JOIN pg_proc p ON d.classid = 'pg_proc'::regclass AND p.oid = d.objid
    LEFT JOIN pg_type t ON d.classid = 'pg_type'::regclass AND t.oid = d.objid
    WHERE d.refclassid = 'pg_extension'::regclass AND d.deptype = 'e'
      AND d.refobjid = (SELECT oid FROM pg_extension WHERE extname = 'velmora_trsp')
$$;
CREATE TABLE fresh_objects AS SELECT * FROM extension_objects();
SELECT object FROM fresh_objects ORDER BY object;

DROP EXTENSION velmora_trsp;
CREATE EXTENSION velmora_trsp VERSION '1.0';
SELECT object FROM extension_objects() ORDER BY object;
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);

ALTER EXTENSION velmora_trsp UPDATE;
SELECT extversion FROM pg_extension WHERE extname = 'velmora_trsp';
-- Nothing differs from the fresh install, either way.
(SELECT * FROM extension_objects() EXCEPT SELECT * FROM fresh_objects)
UNION ALL
(SELECT * FROM fresh_objects EXCEPT SELECT * FROM extension_objects());
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true);
SELECT * FROM turn_restrict_cost_matrix('SELECT * FROM net', ARRAY[1, 6], true, true);
DROP TABLE fresh_objects;
DROP FUNCTION extension_objects();
