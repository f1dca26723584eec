-- Restrictions via a node: no_* gives one row, only_* a row for every
-- other edge leaving the via node (the u-turn onto the from-edge too).
\! velmora-osm "$OSM_FIXTURES/via_node.osm" 2>&1 | grep -E 'restriction|skipped'
SELECT * FROM restriction_rows();
-- 4 to 2 goes left at 5 without the restrictions, round by 1 with them.
SELECT * FROM route(4, 2, false);
SELECT * FROM route(4, 2);
-- 8 to 6 turns right at 5 without them, and must go straight on with them.
SELECT * FROM route(8, 6, false);
SELECT * FROM route(8, 6);
-- Straight on from 58 is still allowed, and 5 to 2 (not from 45) too.
SELECT * FROM route(8, 2);
SELECT * FROM route(5, 2);
