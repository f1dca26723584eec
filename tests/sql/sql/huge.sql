--
-- Networks whose edge array passes 1 GB.  34 million edge rows make an
-- array of about 1.1 GB.  All rows share one id, so the engine keeps only
-- the first of them and the search itself stays small.
--
SELECT * FROM turn_restrict_shortest_path_vertex(
    'SELECT 1 AS id, 1 AS source, 2 AS target, 1::float8 AS cost FROM generate_series(1, 34000) a, generate_series(1, 1000) b',
    1, 2, true, false);
