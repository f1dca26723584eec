-- Input formats, --replace, --schema, --prefix, --node-cache, --verbose.
-- The same network from .osm, .osm.pbf, .osm.gz and .osm.bz2, and with
-- node locations in a file (removed afterwards):
\! velmora-osm "$OSM_FIXTURES/via_ways.osm" 2>&1 | grep -E 'edges|restrictions loaded'
\! osm_convert "$OSM_FIXTURES/via_ways.osm" "$OSM_WORK/via_ways.osm.pbf" && velmora-osm -p pbf "$OSM_WORK/via_ways.osm.pbf" 2>&1 | grep edges
\! gzip -c "$OSM_FIXTURES/via_ways.osm" >"$OSM_WORK/via_ways.osm.gz" && velmora-osm -p gz "$OSM_WORK/via_ways.osm.gz" 2>&1 | grep edges
\! bzip2 -c "$OSM_FIXTURES/via_ways.osm" >"$OSM_WORK/via_ways.osm.bz2" && velmora-osm -p bz2 "$OSM_WORK/via_ways.osm.bz2" 2>&1 | grep edges
\! velmora-osm -p cached -n "$OSM_WORK/nodes.cache" "$OSM_FIXTURES/via_ways.osm" 2>&1 | grep edges; ls "$OSM_WORK/nodes.cache" 2>&1
CREATE FUNCTION differences(other text) RETURNS int8 LANGUAGE plpgsql AS $$
DECLARE n int8; total int8 := 0;
BEGIN
    FOREACH other IN ARRAY ARRAY[other || '_edges', other || '_vertices', other || '_restrictions'] LOOP
        EXECUTE format('SELECT count(*) FROM ((TABLE %I EXCEPT ALL TABLE %I) UNION ALL (TABLE %I EXCEPT ALL TABLE %I)) d',
                       replace(other, split_part(other, '_', 1), 'osm'), other,
                       other, replace(other, split_part(other, '_', 1), 'osm')) INTO n;
        total := total + n;
    END LOOP;
    RETURN total;
END $$;
SELECT p AS prefix, differences(p) FROM unnest(ARRAY['pbf', 'gz', 'bz2', 'cached']) AS p;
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
