#!/usr/bin/env bash
# The A/B server benchmark: a reference revision of the module against the
# checkout, in one throwaway cluster.  scripts/bench runs it with BENCH_AB=1
# after building the helpers; it installs nothing into the server: both
# builds are loaded by absolute path from the cluster's directory, each
# behind a vertex function of its own, and each is called only from a
# backend of its own (a dblink connection), the calls of the two builds
# one after the other (ABAB, the order alternating), on the grid in several
# row orders.  Prints the table and writes it to BENCH_RESULTS.
#
# Settings (environment):
#   BENCH_BASE=c02930b   the reference: any revision of this repository
#   BENCH_AB_SIDE=707    grid side (707: about 1M edges)
#   BENCH_AB_RUNS=9      timed runs, after one warm-up run that also checks
#                        that both builds give the same rows
#   BENCH_AB_PAIRS=3     random far-apart pairs besides the corners
#   BENCH_AB_LAYOUTS="two-pass rows street-name way-id clustered random-rows shuffled"
#   BENCH_AB_PERF_CALLS=5  corner calls on the first layout under perf record,
#                        per build, after the runs (0: none; needs perf)
#   BENCH_AB_SHORT=1     a CI-sized run: side 71, 3 runs, 1 pair, no profile
#   BENCH_RESULTS=path   default benchmarks/server/RESULTS-ab.md
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/scripts/lib/cluster.sh"

base="${BENCH_BASE:-c02930b}"
if [ "${BENCH_AB_SHORT:-0}" = 1 ]; then
    : "${BENCH_AB_SIDE:=71}" "${BENCH_AB_RUNS:=3}" "${BENCH_AB_PAIRS:=1}" "${BENCH_AB_PERF_CALLS:=0}"
fi
side="${BENCH_AB_SIDE:-707}"
runs="${BENCH_AB_RUNS:-9}"
pairs="${BENCH_AB_PAIRS:-3}"
perf_calls="${BENCH_AB_PERF_CALLS:-5}"
read -r -a layouts <<<"${BENCH_AB_LAYOUTS:-two-pass rows street-name way-id clustered random-rows shuffled}"
seed="${BENCH_SEED:-1}"
build="${BENCH_BUILD_DIR:-$root/build/bench-server}"
results="${BENCH_RESULTS:-$here/RESULTS-ab.md}"
jobs="${BENCH_JOBS:-6}"
pg_config="$(command -v "${PG_CONFIG:-pg_config}")"
. "$here/bench_cluster.sh"

base_commit="$(git -C "$root" rev-parse --verify --short "$base^{commit}")"
checkout_commit="$(git -C "$root" rev-parse --short HEAD)"

# Builds the module from a source tree into build/ab/<name>; prints the
# library's path.
build_module() {
    local name="$1" source="$2" dir="$root/build/ab/$1/build"
    echo "==> building the module: $name" >&2
    cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF \
        -DPG_CONFIG="$pg_config" >/dev/null
    cmake --build "$dir" -j "$jobs" --target velmora_trsp >/dev/null
    find "$dir" -name libvelmora_trsp.so -print -quit
}

# The reference's sources come out of the repository's history, once per commit.
reference_sources() {
    local source="$root/build/ab/ref-$base_commit/src"
    if [ ! -f "$source/.complete" ]; then
        rm -rf "$source"
        mkdir -p "$source"
        git -C "$root" archive "$base_commit" | tar -x -C "$source"
        touch "$source/.complete"
    fi
    echo "$source"
}

reference_so="$(build_module "ref-$base_commit" "$(reference_sources)")"
checkout_so="$(build_module checkout "$root")"

bench_start() {
    cluster_start -c shared_buffers=1GB -c max_parallel_workers_per_gather=0 -c jit=off
    out="$CLUSTER_DIR/bench"
    mkdir -p "$out" "$CLUSTER_DIR/reference" "$CLUSTER_DIR/checkout"
    install -m 0755 "$reference_so" "$CLUSTER_DIR/reference/libvelmora_trsp.so"
    install -m 0755 "$checkout_so" "$CLUSTER_DIR/checkout/libvelmora_trsp.so"
    install -m 0755 "$build/bench_read_floor.so" "$CLUSTER_DIR/bench_read_floor.so"
    cluster_psql -c "CREATE TYPE path_result AS (vertex_id int4, edge_id int4, cost float8)" \
        -f "$here/driver.sql" -f "$here/ab.sql" \
        -c "CREATE FUNCTION bench_read_floor(text, bool, text) RETURNS bigint
            AS '$CLUSTER_DIR/bench_read_floor.so', 'bench_read_floor' LANGUAGE C VOLATILE" >/dev/null
    # Creating a C function loads its library to check it, and two builds
    # in one backend would define the same settings twice: a session each.
    local b
    for b in reference checkout; do
        cluster_psql -c "CREATE FUNCTION ab_vertex_$b(text, int4, int4, bool, bool, text)
            RETURNS SETOF path_result AS '$CLUSTER_DIR/$b/libvelmora_trsp.so',
            'turn_restrict_shortest_path_vertex' LANGUAGE C CALLED ON NULL INPUT VOLATILE" >/dev/null
    done
}

load_layouts() {
    local layout name summary start end layout_pairs
    for layout in "${layouts[@]}"; do
        name="${layout//-/_}"
        summary="$(load_tables "$side" "$name" --layout="$layout")"
        echo "==> $layout: $summary"
        [[ "$summary" =~ start\ vertex\ ([0-9]+),\ end\ vertex\ ([0-9]+) ]]
        start="${BASH_REMATCH[1]}" end="${BASH_REMATCH[2]}"
        layout_pairs="$pairs"
        [ "$layout" = shuffled ] && layout_pairs=0
        query -c "SELECT ab_add_network('$name', $side, $start, $end, $layout_pairs)" >/dev/null
    done
}

connect_builds() {
    local b connection="host=$CLUSTER_DIR port=$PGPORT user=$PGUSER dbname=$PGDATABASE"
    for b in reference checkout; do
        echo "SELECT dblink_connect('$b', '$connection');"
    done
}

time_runs() {
    local run
    echo "==> checking the rows, then 1 warm-up and $runs timed runs of" \
        "$(query -c "SELECT count(*) FROM ab_case") calls per build"
    {
        connect_builds
        echo "SELECT ab_check();"
        for ((run = 0; run <= runs; run++)); do
            echo "\\echo '    run $run'"
            echo "SELECT ab_round($run);"
        done
    } | cluster_psql -At >/dev/null
}

# perf record of each build's backend while it repeats the first layout's
# corner call (after one call unrecorded); the tables of perf_split.awk in
# $out/<build>.perf.md.
profile_builds() {
    local b sql i
    [ "$perf_calls" -gt 0 ] && command -v perf >/dev/null || return 0
    sql="$(query -c "SELECT sql FROM ab_case ORDER BY id LIMIT 1")"
    for b in reference checkout; do
        echo "==> perf record of $perf_calls calls: $b"
        {
            connect_builds
            echo "SELECT p FROM dblink('$b', 'SELECT pg_backend_pid()') AS t(p int) \\g $out/$b.pid"
            echo "SELECT * FROM dblink('$b', \$\$${sql//%s/ab_vertex_$b}\$\$) AS t(n bigint);"
            echo "\\! perf record -g -p \$(cat $out/$b.pid) -o $out/$b.perf.data >$out/$b.perf.log 2>&1 & echo \$! >$out/$b.perf.pid; sleep 1"
            for ((i = 0; i < perf_calls; i++)); do
                echo "SELECT * FROM dblink('$b', \$\$${sql//%s/ab_vertex_$b}\$\$) AS t(n bigint);"
            done
            echo "\\! kill -INT \$(cat $out/$b.perf.pid); sleep 2"
        } | cluster_psql -At >/dev/null
        perf script -i "$out/$b.perf.data" -F period,ip,sym,dso 2>/dev/null |
            awk -v top=12 -f "$here/perf_split.awk" >"$out/$b.perf.md" || true
    done
}

write_results() {
    {
        echo "A/B of $(date -u '+%Y-%m-%d %H:%M UTC'): reference $base_commit against the checkout" \
            "$checkout_commit$([ -n "$(git -C "$root" status --porcelain -- extra/trsp)" ] && echo ' (with uncommitted changes)')," \
            "grid $side x $side (seed $seed), $runs runs after a warm-up, corners and $pairs random pairs" \
            "(corners only on the shuffled table); $(nproc) cores, load average at the end" \
            "$(cut -d' ' -f1-3 /proc/loadavg). Ratio = the checkout's calls of a run over the" \
            "reference's; call / floor = the mean call over the read floor of the same run."
        echo
        query -f "$here/ab_report.sql"
        for b in reference checkout; do
            [ -s "$out/$b.perf.md" ] || continue
            echo
            echo "perf record of $perf_calls calls of the first row order's corner call, $b" \
                "($(grep -m1 -o '[0-9]* samples' "$out/$b.perf.log" || echo "no sample count")):"
            echo
            cat "$out/$b.perf.md"
        done
    } >"$results"
    echo
    cat "$results"
}

bench_start
load_layouts
time_runs
profile_builds
write_results
