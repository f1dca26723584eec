-- Restrictions via ways: the chain of edges from the from-edge through
-- every edge of the via ways, nearest first, at most five; longer chains
-- are reported.  only_* forbids leaving the chain anywhere along it.
\! velmora-osm "$OSM_FIXTURES/via_ways.osm" 2>&1 | grep -E 'restriction|skipped'
SELECT * FROM restriction_rows();
SELECT relation, count(*) AS rows, max(array_length(string_to_array(via_path, ' '), 1)) AS longest
FROM restriction_rows() GROUP BY relation ORDER BY relation;
-- 1 to 14 turns left at 4 without the restrictions; with them it leaves
-- Main Street one street earlier.
SELECT * FROM route(1, 14, false);
SELECT * FROM route(1, 14);
-- Starting on way 2 is not the chain from way 1.
SELECT * FROM route(2, 14);
