-- A digest of everything the extension consists of: its member objects,
-- with each function's full definition and each composite type's
-- columns, so that an updated extension can be compared with a fresh
-- install of the same version.
SELECT md5(string_agg(pg_describe_object(d.classid, d.objid, 0) || ': ' ||
                      coalesce(pg_get_functiondef(p.oid), columns.list, ''),
                      E'\n' ORDER BY pg_describe_object(d.classid, d.objid, 0)))
FROM pg_depend d
LEFT JOIN pg_proc p ON d.classid = 'pg_proc'::regclass AND p.oid = d.objid
LEFT JOIN pg_type t ON d.classid = 'pg_type'::regclass AND t.oid = d.objid
LEFT JOIN LATERAL (
    SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum) AS list
    FROM pg_attribute WHERE attrelid = t.typrelid AND attnum > 0) columns ON true
WHERE d.refclassid = 'pg_extension'::regclass AND d.deptype = 'e'
  AND d.refobjid = (SELECT oid FROM pg_extension WHERE extname = 'velmora_trsp');
