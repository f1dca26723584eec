-- Prints the Markdown table of the loaded networks; run with psql -At.

CREATE FUNCTION pg_temp.network_row(side int) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    line text;
BEGIN
    EXECUTE format($q$
        SELECT format('| %%s x %%s | %%s | %%s | %%s | %%s | %%s | %%s | %%s |',
                      %1$s, %1$s,
                      to_char((SELECT count(*) FROM %2$I), 'FM999,999,999'),
                      to_char((SELECT count(*) FROM (SELECT source FROM %2$I UNION
                                                     SELECT target FROM %2$I) v), 'FM999,999,999'),
                      to_char((SELECT count(*) FROM %2$I WHERE reverse_cost < 0), 'FM999,999,999'),
                      to_char(count(*), 'FM999,999,999'),
                      to_char(count(*) FILTER (WHERE to_cost >= 1e15), 'FM999,999,999'),
                      to_char(count(*) FILTER (WHERE to_cost < 1e15), 'FM999,999,999'),
                      to_char(count(*) FILTER (WHERE via_path LIKE '%%,%%'), 'FM999,999,999'))
        FROM %3$I $q$, side, 'edges_' || side, 'restrictions_' || side)
    INTO line;
    RETURN line;
END
$$;

\echo '| grid | edges | vertices | one-way edges | restrictions | forbidden (1e15) | penalised | two-edge chains |'
\echo '|-----:|------:|---------:|--------------:|-------------:|-----------------:|----------:|----------------:|'
SELECT pg_temp.network_row(side) FROM bench_network ORDER BY side;
