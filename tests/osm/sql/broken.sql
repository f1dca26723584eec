-- Broken restriction relations are not loaded: counted and listed by
-- reason in the summary.  Relation 413 looks broken but is not.
\! velmora-osm "$OSM_FIXTURES/broken.osm" 2>&1 | grep -E 'restriction|skipped'
SELECT * FROM restriction_rows();
