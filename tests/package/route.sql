--
-- What a freshly installed package must do in a new database: the
-- extension at the expected version, with its functions in the package's
-- module, answering a vertex and an edge request (one of them turned
-- aside by a restriction).  Prints one "check|passed" line per check.
--
--   1 --e1(2)-- 2 --e2(2)-- 3
--   |           |           |
--  e3(1)      e4(3)       e5(1, one-way down)
--   |           |           |
--   4 --e6(2)-- 5 --e7(4)-- 6
--
CREATE TEMP TABLE net (id int4, source int4, target int4, cost float8, reverse_cost float8);
INSERT INTO net VALUES
    (1, 1, 2, 2, 2), (2, 2, 3, 2, 2), (3, 1, 4, 1, 1), (4, 2, 5, 3, 3),
    (5, 3, 6, 1, -1), (6, 4, 5, 2, 2), (7, 5, 6, 4, 4);
-- Entering e5 from e2 costs 100: the route from 1 to 6 then runs below.
CREATE TEMP TABLE turn (target_id int4, via_path text, to_cost float8);
INSERT INTO turn VALUES (5, '2', 100);

SELECT 'extension version ' || extversion, extversion = :'version'
FROM pg_extension WHERE extname = 'velmora_trsp';
SELECT 'C functions in the module',
       count(*) FILTER (WHERE proname LIKE 'turn_restrict_shortest_path_%') >= 2
       AND bool_and(probin = '$libdir/libvelmora_trsp')
FROM pg_proc p
JOIN pg_depend d ON d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e'
JOIN pg_extension x ON d.refclassid = 'pg_extension'::regclass AND d.refobjid = x.oid
WHERE x.extname = 'velmora_trsp' AND p.prolang = (SELECT oid FROM pg_language WHERE lanname = 'c');

SELECT 'vertex route ' || string_agg(format('(%s,%s,%s)', vertex_id, edge_id, cost), ' ' ORDER BY n),
       string_agg(format('(%s,%s,%s)', vertex_id, edge_id, cost), ' ' ORDER BY n)
           = '(1,1,2) (2,2,2) (3,5,1) (6,-1,0)'
FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true)
     WITH ORDINALITY AS p(vertex_id, edge_id, cost, n);
SELECT 'restricted vertex route ' || string_agg(format('(%s,%s,%s)', vertex_id, edge_id, cost), ' ' ORDER BY n),
       string_agg(format('(%s,%s,%s)', vertex_id, edge_id, cost), ' ' ORDER BY n)
           = '(1,3,1) (4,6,2) (5,7,4) (6,-1,0)'
FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true, 'SELECT * FROM turn')
     WITH ORDINALITY AS p(vertex_id, edge_id, cost, n);
SELECT 'edge route ' || string_agg(format('(%s,%s,%s)', vertex_id, edge_id, cost), ' ' ORDER BY n),
       string_agg(format('(%s,%s,%s)', vertex_id, edge_id, cost), ' ' ORDER BY n)
           = '(-1,1,1) (2,2,2) (3,5,0.5)'
FROM turn_restrict_shortest_path_edge('SELECT * FROM net', 1, 0.5, 5, 0.5, true, true)
     WITH ORDINALITY AS p(vertex_id, edge_id, cost, n);
