#!/usr/bin/env bash
# stop_load.sh HOW FILE: starts velmora-osm --replace FILE while another
# session holds a lock on the existing osm_edges, so that the load waits
# inside its transaction, then stops it: HOW is INT or TERM (a signal to
# the loader) or lost (its server session is ended).  Prints the loader's
# exit status and messages.
set -u
how="$1"
file="$2"
psql=("${PSQL:-psql}" -X -A -t -q)

"${psql[@]}" -c "BEGIN; LOCK osm_edges IN ACCESS SHARE MODE; SELECT pg_sleep(120)" \
    >/dev/null 2>&1 &
locker=$!
waiting_sessions() {
    "${psql[@]}" -c "SELECT count(*) FROM pg_locks
                     WHERE relation = 'osm_edges'::regclass AND granted = $1
                       AND pid <> pg_backend_pid()"
}
for _ in $(seq 200); do [ "$(waiting_sessions true)" -gt 0 ] && break; sleep 0.05; done

velmora-osm --replace "$file" 2>"$OSM_WORK/stop_load.err" &
loader=$!
for _ in $(seq 200); do [ "$(waiting_sessions false)" -gt 0 ] && break; sleep 0.05; done

case "$how" in
    lost)
        "${psql[@]}" -c "SELECT count(pg_terminate_backend(pid)) FROM pg_locks
                         WHERE relation = 'osm_edges'::regclass AND NOT granted" >/dev/null ;;
    *) kill -s "$how" "$loader" ;;
esac
wait "$loader"
status=$?
"${psql[@]}" -c "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity
                 WHERE query LIKE '%pg_sleep(120)%' AND pid <> pg_backend_pid()" >/dev/null
wait "$locker"
echo "exit status $status"
cat "$OSM_WORK/stop_load.err"
