#!/usr/bin/env bash
# Times velmora_trsp_postgis against the edge form on a real server: builds
# and installs the extension with its companion, starts a throwaway
# cluster, builds a grid of about a million edges with geometry (BENCH_SIDE,
# default 707: 998,284 edges) and times, in interleaved rounds on one
# connection (BENCH_REPS, default 7, after one warm-up round), the edge form
# with the snapped edges and positions, the route between the two points,
# the route as one LineString and snapping 1,000 points in one call; then,
# on the same grid (reach.sql), the core's reach against a route call and
# the read floor (benchmarks/server/read_floor.c), service areas from 40
# starts against one start, and an isochrone call.
# Writes RESULTS.md next to this file (BENCH_RESULTS for another path).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/scripts/lib/packages.sh"
. "$root/scripts/lib/cluster.sh"

side="${BENCH_SIDE:-707}"
reps="${BENCH_REPS:-7}"
results="${BENCH_RESULTS:-$here/RESULTS.md}"

ensure_packages "${BUILD_PACKAGES[@]}" "${SERVER_PACKAGES[@]}" "${POSTGIS_PACKAGES[@]}"
"$root/scripts/install" -DVELMORA_BUILD_POSTGIS=ON
# The read floor, built as the server benchmark builds it.
helpers="$root/build/bench-server"
cmake -S "$root/benchmarks/server" -B "$helpers" -DPG_CONFIG="$(command -v "${PG_CONFIG:-pg_config}")" >/dev/null
cmake --build "$helpers" -j 6 --target bench_read_floor >/dev/null
cluster_start -c shared_buffers=1GB -c work_mem=64MB -c max_parallel_workers_per_gather=0 -c jit=off
# Loaded by absolute path from the cluster's directory, never installed.
cp "$helpers/bench_read_floor.so" "$CLUSTER_DIR/bench_read_floor.so"
chmod 755 "$CLUSTER_DIR/bench_read_floor.so"
cluster_psql -c "CREATE EXTENSION velmora_trsp_postgis CASCADE" \
    -c "CREATE FUNCTION bench_read_floor(text, bool, text) RETURNS bigint
        AS '$CLUSTER_DIR/bench_read_floor.so', 'bench_read_floor' LANGUAGE C VOLATILE" >/dev/null
table="$CLUSTER_DIR/table.md"
reach_table="$CLUSTER_DIR/reach.md"
PGOPTIONS="-c bench.reps=$reps" cluster_psql -v side="$side" -f "$here/bench.sql" >"$table"
PGOPTIONS="-c bench.reps=$reps" cluster_psql -v side="$side" -f "$here/reach.sql" >"$reach_table"
{
    echo "# velmora_trsp_postgis against the edge form"
    echo
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores (load average $(cut -d' ' -f1 /proc/loadavg)),"
    echo "\`benchmarks/postgis/run.sh\` with BENCH_SIDE=$side BENCH_REPS=$reps; medians of the rounds after"
    echo "the warm-up. The edge form is called with the edges and positions the two points snap"
    echo "to, on the same grid (streets about 100 m long in longitude and latitude, GiST index on"
    echo "geom, primary key on id)."
    echo
    cat "$table"
    echo
    echo "## Reach on the same grid"
    echo
    echo "The core's turn_restrict_driving_distance (edges without geometry in the query, no"
    echo "restrictions), from vertices: a budget that covers the whole grid from a corner against"
    echo "the route call from that corner to the opposite one; the budget that reaches 1% of the"
    echo "vertices from the middle against the read floor (the edge query read as the readers"
    echo "read it, nothing kept); 40 starts as service areas against one start, both over the"
    echo "whole grid; and turn_restrict_isochrones with three budgets up to the 1% one against"
    echo "turn_restrict_reached_edges from the same point and the largest budget."
    cat "$reach_table"
} >"$results"
cat "$results"
