#!/usr/bin/env bash
# Times velmora_trsp_postgis against the edge form on a real server: builds
# and installs the extension with its companion, starts a throwaway
# cluster, builds a grid of about a million edges with geometry (BENCH_SIDE,
# default 707: 998,284 edges) and times, in interleaved rounds on one
# connection (BENCH_REPS, default 7, after one warm-up round), the edge form
# with the snapped edges and positions, the route between the two points,
# the route as one LineString and snapping 1,000 points in one call.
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
cluster_start -c shared_buffers=1GB -c work_mem=64MB
cluster_psql -c "CREATE EXTENSION velmora_trsp_postgis CASCADE" >/dev/null
table="$CLUSTER_DIR/table.md"
PGOPTIONS="-c bench.reps=$reps" cluster_psql -v side="$side" -f "$here/bench.sql" >"$table"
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
} >"$results"
cat "$results"
