-- The number formats of the server benchmarks' Markdown tables, included
-- with \ir by their report files: milliseconds to three significant
-- figures or two places, bytes as MiB with one place.

CREATE OR REPLACE FUNCTION pg_temp.ms(value float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN value >= 100 THEN round(value::numeric, 0)::text
                WHEN value >= 10 THEN round(value::numeric, 1)::text
                ELSE round(value::numeric, 2)::text END
$$;

CREATE OR REPLACE FUNCTION pg_temp.mib(bytes float8) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT round((bytes / 1048576)::numeric, 1)::text
$$;
