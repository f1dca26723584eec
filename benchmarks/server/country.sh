#!/usr/bin/env bash
# The country-sized server benchmark (BENCH_COUNTRY=1 scripts/bench): the
# 4125 x 4125 grid of 34M edges against the 707 x 707 grid of 1M, corner
# to corner, with and without the grids' restrictions.  Warm calls are
# timed in interleaved rounds on one connection, with the block cache at
# its default and raised to hold a whole request; fresh backends give the
# cold call, the peak resident set and the idle level after a call.
# Writes RESULTS-country.md next to this file (and prints it).
#
# Settings (environment): BENCH_COUNTRY_SIDES="707 4125" (the smallest is
# the per-edge reference), BENCH_SEED=1, BENCH_REPS=3 timed rounds after
# BENCH_WARMUP=0 untimed ones, BENCH_MEMORY_PROBES=3 fresh backends per figure,
# BENCH_COUNTRY_CACHE=8GB (the raised velmora_trsp.memory_cache),
# BENCH_RESULTS=path.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/scripts/lib/cluster.sh"

read -r -a sides <<<"${BENCH_COUNTRY_SIDES:-707 4125}"
seed="${BENCH_SEED:-1}"
reps="${BENCH_REPS:-3}"
warmup="${BENCH_WARMUP:-0}"
probes="${BENCH_MEMORY_PROBES:-3}"
cache="${BENCH_COUNTRY_CACHE:-8GB}"
build="${BENCH_BUILD_DIR:-$root/build/bench-server}"
results="${BENCH_RESULTS:-$here/RESULTS-country.md}"
started="${BENCH_STARTED:-$(date +%s)}"
settings="BENCH_COUNTRY=1 BENCH_COUNTRY_SIDES=\"${sides[*]}\" BENCH_SEED=$seed BENCH_REPS=$reps BENCH_WARMUP=$warmup BENCH_MEMORY_PROBES=$probes BENCH_COUNTRY_CACHE=$cache"
out=""
. "$here/bench_cluster.sh"

# Shared buffers large enough for the largest table (about 2.2 GB).
bench_cluster_start 3GB "$here/driver.sql" "$here/country.sql"
for side in "${sides[@]}"; do
    echo "==> grid $side x $side: $(load_tables "$side" "$side")"
    cluster_psql >/dev/null <<SQL
INSERT INTO bench_network VALUES ($side, (SELECT count(*) FROM edges_$side),
    'SELECT id, source, target, cost, reverse_cost FROM edges_$side',
    'SELECT target_id, via_path, to_cost FROM restrictions_$side');
SELECT country_add($side, '$cache');
SQL
done

echo "==> $warmup warm-up and $reps timed rounds of $(query -c "SELECT count(*) FROM country_query") statements"
for ((round = 1 - warmup; round <= reps; round++)); do
    echo "\\echo '    round $round'"
    echo "SELECT country_round($round);"
done | cluster_psql -At >/dev/null
unstable="$(query -c "SELECT count(*) FROM country_warm WHERE NOT stable")"
if [ "$unstable" != 0 ]; then
    echo "results changed between rounds" >&2
    exit 1
fi

# One statement as the first of a fresh backend; records its time, the
# peak and its private resident memory before and after.
fresh_backend() {
    local side="$1" kind="$2" sql
    sql="$(query -c "SELECT sql FROM country_query WHERE side = $side AND kind = '$kind' AND cache IS NULL")"
    query -c "SELECT country_vm('RssAnon')" \
        -c "SELECT bench_time(\$fresh\$$sql\$fresh\$)" \
        -c "SELECT country_vm('VmHWM'), country_vm('RssAnon')" | paste -sd'|' |
        while IFS='|' read -r before ms peak after; do
            query -c "INSERT INTO country_fresh VALUES ($side, '$kind', $ms, $peak, $before, $after)" >/dev/null
        done
}

echo "==> fresh backends ($probes per statement)"
for ((i = 0; i < probes; i++)); do
    for side in "${sides[@]}"; do
        for kind in edge_floor plain restricted; do
            fresh_backend "$side" "$kind"
        done
    done
done

elapsed=$(($(date +%s) - started))
notes="$(bench_kept_notes "$results")"
{
    echo "# Country-sized networks: server benchmark"
    echo
    echo "Command: \`scripts/bench\` with $settings. It took $elapsed s, building and" \
        "installing included. Run of $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo
    echo "- $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
        "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "- $(query -c "SELECT version()" | cut -d, -f1), module as of commit" \
        "$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo
    echo "The vertex function from corner vertex 0 to the opposite corner, \`SELECT count(*)\`" \
        "over its rows, without restrictions (plain) and with the grid's restrictions" \
        "(restricted). Warm: the same connection, every statement twice per round, the" \
        "second run timed (the same call again), in an order rotating with the round;" \
        "$warmup untimed round(s), then $reps timed; with" \
        "velmora_trsp.memory_cache at its default (128MB) or raised to $cache. Cold: the" \
        "statement as the first of a fresh backend with the default settings (medians of" \
        "$probes). Peak: VmHWM of that backend minus VmHWM of a fresh backend after the read" \
        "floor of the edges alone, per edge; it counts the call's copy of the edge rows." \
        "Idle after: the backend's private resident memory (RssAnon, which leaves out the" \
        "shared buffers it touched) once the call has returned, minus that before it."
    echo
    query -f "$here/country_report.sql" -v reference="${sides[0]}" -v cache="$cache"
    if [ -n "$notes" ]; then
        echo
        echo "$notes"
    fi
} >"$results.new"
mv "$results.new" "$results"
echo
cat "$results"
