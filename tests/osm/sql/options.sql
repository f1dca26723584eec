-- Input formats, --replace, --schema, --prefix, --node-cache(-type), --verbose.
-- The same network from .osm, .osm.pbf, .osm.gz and .osm.bz2, and with
-- node locations in a file (removed afterwards):
\! velmora-osm "$OSM_FIXTURES/via_ways.osm" 2>&1 | grep -E 'edges|restrictions loaded'
\! osm_convert "$OSM_FIXTURES/via_ways.osm" "$OSM_WORK/via_ways.osm.pbf" && velmora-osm -p pbf "$OSM_WORK/via_ways.osm.pbf" 2>&1 | grep edges
\! gzip -c "$OSM_FIXTURES/via_ways.osm" >"$OSM_WORK/via_ways.osm.gz" && velmora-osm -p gz "$OSM_WORK/via_ways.osm.gz" 2>&1 | grep edges
\! bzip2 -c "$OSM_FIXTURES/via_ways.osm" >"$OSM_WORK/via_ways.osm.bz2" && velmora-osm -p bz2 "$OSM_WORK/via_ways.osm.bz2" 2>&1 | grep edges
\! velmora-osm -p cached -n "$OSM_WORK/nodes.cache" "$OSM_FIXTURES/via_ways.osm" 2>&1 | grep edges; ls "$OSM_WORK/nodes.cache" 2>&1
\! velmora-osm -p dense -n "$OSM_WORK/nodes.cache" --node-cache-type=dense "$OSM_FIXTURES/via_ways.osm" 2>&1 | grep edges; ls "$OSM_WORK/nodes.cache" 2>&1
-- Node ids above 11 billion, as OpenStreetMap's are now: in memory, and in
-- the default node cache, whose file follows the number of nodes (here
-- within a file size limit of 64 MB; one indexed by id would need 90 GB).
\! velmora-osm -p big "$OSM_FIXTURES/big_ids.osm" 2>&1 | grep edges
\! (ulimit -f 65536; velmora-osm -p bigcached -n "$OSM_WORK/nodes.cache" "$OSM_FIXTURES/big_ids.osm" 2>&1; echo "exit status $?") | grep -E "edges|exit"
-- The rows that differ from osm_* (the via_ways.osm load), with node ids
-- node_offset higher in other.
CREATE FUNCTION differences(other text, node_offset int8 DEFAULT 0) RETURNS int8 LANGUAGE plpgsql AS $$
DECLARE n int8; total int8 := 0; t text; mine text; theirs text;
BEGIN
    FOREACH t IN ARRAY ARRAY['edges', 'vertices', 'restrictions'] LOOP
        mine := format('TABLE %I', 'osm_' || t);
        theirs := CASE WHEN t = 'vertices'
                       THEN format('SELECT id, osm_node_id - %s, lon, lat FROM %I', node_offset, other || '_' || t)
                       ELSE format('TABLE %I', other || '_' || t) END;
        EXECUTE format('SELECT count(*) FROM ((%s EXCEPT ALL %s) UNION ALL (%s EXCEPT ALL %s)) d',
                       mine, theirs, theirs, mine) INTO n;
        total := total + n;
    END LOOP;
    RETURN total;
END $$;
SELECT p AS prefix, differences(p) FROM unnest(ARRAY['pbf', 'gz', 'bz2', 'cached', 'dense']) AS p;
SELECT p AS prefix, differences(p, 11000000000) AS differences_but_node_ids, differences(p) AS with_node_ids
FROM unnest(ARRAY['big', 'bigcached']) AS p;
-- Existing tables are an error without --replace and stay as they were.
\! velmora-osm "$OSM_FIXTURES/split.osm"; echo "exit status $?"
SELECT count(*) AS edges FROM osm_edges;
\! velmora-osm --replace "$OSM_FIXTURES/split.osm" 2>&1 | grep edges; echo "exit status $?"
SELECT count(*) AS edges FROM osm_edges;
-- Another schema, and names that need quoting.
CREATE SCHEMA city;
CREATE SCHEMA "Odd ""Schema""";
\! velmora-osm --schema city "$OSM_FIXTURES/split.osm" 2>&1 | grep loaded
\! velmora-osm -s 'Odd "Schema"' -p 'My Streets' "$OSM_FIXTURES/split.osm" 2>&1 | grep loaded
SELECT (SELECT count(*) FROM city.osm_edges) AS city, (SELECT count(*) FROM "Odd ""Schema"""."My Streets_edges") AS odd;
-- The first schema of search_path that exists.
SET search_path = nowhere, city;
\! PGOPTIONS='-c search_path=nowhere,city' velmora-osm --replace -p first "$OSM_FIXTURES/split.osm" 2>&1 | grep loaded
RESET search_path;
-- The summary lists ten relation ids per reason; --verbose lists all.
\! (printf '<osm version="0.6">\n'; for i in $(seq 1 12); do printf '<relation id="%d"><member type="way" ref="1" role="from"/><member type="node" ref="2" role="via"/><member type="way" ref="3" role="to"/><tag k="type" v="restriction"/><tag k="restriction" v="no_left_turn"/></relation>\n' "$i"; done; printf '</osm>\n') >"$OSM_WORK/missing_members.osm"
\! velmora-osm -p missing "$OSM_WORK/missing_members.osm" 2>&1 | grep skipped
\! velmora-osm -p missing --replace --verbose "$OSM_WORK/missing_members.osm" 2>&1 | grep skipped
