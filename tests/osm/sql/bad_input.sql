-- Input that cannot be loaded: a clear message, a non-zero exit status
-- (2 for a bad command line) and no table left behind.
\! velmora-osm "$OSM_WORK/missing.osm"; echo "exit status $?"
\! printf 'this is not OSM data\n' >"$OSM_WORK/notes.osm"; velmora-osm "$OSM_WORK/notes.osm"; echo "exit status $?"
\! printf 'this is not OSM data\n' >"$OSM_WORK/notes.osm.pbf"; velmora-osm "$OSM_WORK/notes.osm.pbf"; echo "exit status $?"
\! printf 'this is not OSM data\n' >"$OSM_WORK/notes.txt"; velmora-osm "$OSM_WORK/notes.txt"; echo "exit status $?"
\! osm_convert "$OSM_FIXTURES/split.osm" "$OSM_WORK/split.osm.pbf" && head -c "$(( $(stat -c %s "$OSM_WORK/split.osm.pbf") * 2 / 3 ))" "$OSM_WORK/split.osm.pbf" >"$OSM_WORK/truncated.osm.pbf"; velmora-osm "$OSM_WORK/truncated.osm.pbf"; echo "exit status $?"
\! head -c 900 "$OSM_FIXTURES/split.osm" >"$OSM_WORK/truncated.osm"; velmora-osm "$OSM_WORK/truncated.osm"; echo "exit status $?"
\! velmora-osm -d "host=$OSM_WORK port=1" "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --dsn "dbname=no_such_database" "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --schema nowhere "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --geometry "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --node-cache "$OSM_WORK/no/such/dir/nodes" "$OSM_FIXTURES/split.osm"; echo "exit status $?"
SELECT * FROM loader_tables();
\! velmora-osm; echo "exit status $?"
\! velmora-osm --profile truck "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --node-cache-type=sparse "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm -n "$OSM_WORK/nodes.cache" --node-cache-type=flat "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --frobnicate "$OSM_FIXTURES/split.osm"; echo "exit status $?"
\! velmora-osm --prefix; echo "exit status $?"
\! velmora-osm "$OSM_FIXTURES/split.osm" "$OSM_FIXTURES/ways.osm"; echo "exit status $?"
\! velmora-osm --help | head -1; echo "exit status $?"
SELECT * FROM loader_tables();
