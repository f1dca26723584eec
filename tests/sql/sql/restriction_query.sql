--
-- The restriction query: columns target_id, via_path and to_cost.
--
-- via_path texts.  via_extra() routes along a line of edges that ends with
-- edge 100 and puts one rule on entering 100, at 1000, after the given
-- via_path.  The line is travelled in the reverse order of chain, so chain
-- lists the edges before 100 nearest first, as via_path does: the extra
-- cost is 1000 exactly when the split via list is the start of chain.
CREATE FUNCTION via_extra(via_path text, chain int4[]) RETURNS float8
LANGUAGE plpgsql AS $$
DECLARE
    travel int4[] := ARRAY(SELECT chain[i] FROM generate_subscripts(chain, 1) AS i ORDER BY i DESC) || 100;
    total float8;
BEGIN
    SELECT sum(cost) INTO total FROM turn_restrict_shortest_path_vertex(
        format('SELECT e.id, (e.k - 1)::int4 AS source, e.k::int4 AS target, 1::float8 AS cost FROM unnest(%L::int4[]) WITH ORDINALITY AS e(id, k)', travel),
        0, cardinality(travel), true, false,
        format('SELECT 100 AS target_id, %L::text AS via_path, 1000::float8 AS to_cost', via_path));
    RETURN total - cardinality(travel);
END $$;
SELECT quote_nullable(replace(via_path, E'\t', '<tab>')) AS via_path, chain,
       via_extra(via_path, chain)
FROM (VALUES
    ('3,4',           '{3,4,50}'::int4[]),  -- via 3, 4
    ('3,4',           '{3,5,50}'),
    ('3,4',           '{4,3,50}'),
    ('1, 2,,3',       '{1,2,3,50}'),        -- via 1, 2, 3
    ('1, 2,,3',       '{1,2,4,50}'),
    ('',              '{50}'),              -- no via edges: any predecessor
    ('  , ,',         '{50}'),
    (NULL,            '{50}'),
    ('1 2 3 4 5 6 7', '{1,2,3,4,5,50}'),    -- via 1 .. 5; 6 and 7 dropped
    ('1 2 3 4 5 6 7', '{1,2,3,4,6,50}'),
    ('a,5',           '{0,5,50}'),          -- via 0, 5
    ('a,5',           '{1,5,50}'),
    ('12abc',         '{12,50}'),           -- via 12
    ('12abc',         '{1,50}'),
    ('-2,7',          '{50}'),              -- the list ends at -2
    (E'\t+7',         '{7,50}'),            -- via 7
    (',,7-,,',        '{7,50}')             -- via 7
) AS cases(via_path, chain);

-- An item outside the 32-bit range is an error naming it; items after the
-- fifth are never read.
SELECT via_path, outcome(format($$SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true, %L)$$,
                                format('SELECT 5 AS target_id, %L::text AS via_path, 1::float8 AS to_cost', via_path)))
FROM (VALUES ('2147483647'), ('-2147483648'), ('2147483648'), ('-2147483649'),
             ('2, 99999999999999999999'), ('1,2,3,4,5,99999999999')) AS cases(via_path);

-- Column errors, tested on the first chunk: a missing column, then the
-- types in the order target_id, via_path, to_cost.
SELECT label, vertex_outcome('SELECT * FROM net', 1, 6, restrictions_sql)
FROM (VALUES
    ('target_id missing',  $$SELECT '2'::text AS via_path, 1::float8 AS to_cost$$),
    ('via_path missing',   $$SELECT 5 AS target_id, 1::float8 AS to_cost$$),
    ('to_cost missing',    $$SELECT 5 AS target_id, '2'::text AS via_path$$),
    ('missing, no rows',   $$SELECT 5 AS target_id WHERE false$$),
    ('missing before type', $$SELECT 5::int8 AS target_id, '2'::text AS via_path$$),
    ('target_id int8',     $$SELECT 5::int8 AS target_id, '2'::text AS via_path, 1::float8 AS to_cost$$),
    ('via_path varchar',   $$SELECT 5 AS target_id, '2'::varchar AS via_path, 1::float8 AS to_cost$$),
    ('via_path int4[]',    $$SELECT 5 AS target_id, '{2}'::int4[] AS via_path, 1::float8 AS to_cost$$),
    ('to_cost int4',       $$SELECT 5 AS target_id, '2'::text AS via_path, 1 AS to_cost$$),
    ('to_cost numeric',    $$SELECT 5 AS target_id, '2'::text AS via_path, 1.5 AS to_cost$$),
    ('not a query',        $$SELEC 5$$)
) AS cases(label, restrictions_sql);

-- NULL values: target_id is tested before to_cost; a NULL via_path is a
-- restriction without via edges (here e5 at 10 after any edge: 1-e3-4-e6-5-e7-6).
SELECT label, vertex_outcome('SELECT * FROM net', 1, 6, restrictions_sql)
FROM (VALUES
    ('target_id',        $$SELECT NULL::int4 AS target_id, '2'::text AS via_path, 1::float8 AS to_cost$$),
    ('to_cost',          $$SELECT 5 AS target_id, '2'::text AS via_path, NULL::float8 AS to_cost$$),
    ('both',             $$SELECT NULL::int4 AS target_id, '2'::text AS via_path, NULL::float8 AS to_cost$$),
    ('via_path',         $$SELECT 5 AS target_id, NULL::text AS via_path, 10::float8 AS to_cost$$)
) AS cases(label, restrictions_sql);

-- No rows is no restrictions.  Two rules for one step both count: 2 * 0.5
-- on e5 leaves 1-e1-2-e2-3-e5-6 at 6 < 7.
SELECT label, vertex_outcome('SELECT * FROM net', 1, 6, restrictions_sql)
FROM (VALUES
    ('no rows',    $$SELECT 5 AS target_id, '2'::text AS via_path, 1e15::float8 AS to_cost WHERE false$$),
    ('twice',      $$SELECT 5 AS target_id, '2'::text AS via_path, 0.5::float8 AS to_cost FROM generate_series(1, 2)$$)
) AS cases(label, restrictions_sql);

-- Rows are fetched 1000 at a time: the 1001st row, forbidding e5 after e2,
-- takes effect (1-e3-4-e6-5-e7-6 instead of e1, e2, e5).
SELECT * FROM turn_restrict_shortest_path_vertex('SELECT * FROM net', 1, 6, true, true,
    $$SELECT 999 AS target_id, i::text AS via_path, 1::float8 AS to_cost FROM generate_series(1, 1000) i
      UNION ALL SELECT 5, '2', 1e15$$);

-- The restriction query runs only once the start and the end were found.
SELECT vertex_outcome('SELECT * FROM net', 99, 6, 'SELEC broken');
SELECT vertex_outcome('SELECT * FROM net', 1, 99, 'SELEC broken');
