#!/usr/bin/env bash
# Prepared networks against the reading call, on a real server.  Run as
#   BENCH_PREPARED=1 ./scripts/bench
# (which installs the module and builds the helpers first), or directly
# once both are done.  On a throwaway cluster it loads the seeded grid of
# the server benchmark (side 707: 998,284 edges, with its restrictions),
# prepares it, and times in interleaved rounds on one connection, each
# figure against its reference in the same rounds (medians):
#   1. the corner-to-corner vertex call on the network, landmarks off,
#      against the reading call;
#   2. BENCH_PAIRS seeded random vertex pairs on the network, each pair its
#      own call with landmarks on and off: the median of the per-pair time
#      ratios; every pair's total must be the same in every run of both
#      modes, or the benchmark fails;
#   3. the cost matrix of BENCH_MATRIX seeded vertices on the network,
#      velmora_trsp.max_threads = 1, in reading calls;
#   4. preparing the grid (turn_restrict_prepare_network), in reading calls,
#      and the network's bytes per edge;
#   5. BENCH_SESSIONS connections, all open, each making BENCH_SESSION_CALLS
#      calls in turn and then idle: the server's memory (the backends'
#      private memory, Private_Clean + Private_Dirty of smaps_rollup, without
#      the network's own mapping, plus the network file's pages in the page
#      cache, counted once) against as many idle sessions that made no call,
#      per session, as a share of one copy of the network; for calls on the
#      network with landmarks on and off and for reading calls, each with
#      velmora_trsp.memory_cache at its default and at 0.
# Writes RESULTS-prepared.md next to this file (and prints it).  The
# smaps of the backends are read as root or as the cluster's owner.
#
# Every session runs with velmora_trsp.exact_via_chains on: the grid has
# restrictions of two via edges, and under the setting off a network with
# such restrictions gets no landmarks (they cannot guide that search), so
# landmarks on would be the plain search again.
#
# Settings (environment): BENCH_SIDE=707, BENCH_SEED=1, BENCH_REPS=7 timed
# rounds after BENCH_WARMUP=1, BENCH_PAIRS=100, BENCH_MATRIX=100,
# BENCH_SESSIONS=32, BENCH_SESSION_CALLS=3, BENCH_EXACT_VIA_CHAINS=on,
# BENCH_RESULTS=path.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/scripts/lib/cluster.sh"

side="${BENCH_SIDE:-707}"
seed="${BENCH_SEED:-1}"
reps="${BENCH_REPS:-7}"
warmup="${BENCH_WARMUP:-1}"
pairs="${BENCH_PAIRS:-100}"
matrix="${BENCH_MATRIX:-100}"
sessions="${BENCH_SESSIONS:-32}"
session_calls="${BENCH_SESSION_CALLS:-3}"
exact_via_chains="${BENCH_EXACT_VIA_CHAINS:-on}"
build="${BENCH_BUILD_DIR:-$root/build/bench-server}"
results="${BENCH_RESULTS:-$here/RESULTS-prepared.md}"
started="${BENCH_STARTED:-$(date +%s)}"
settings="BENCH_SIDE=$side BENCH_SEED=$seed BENCH_REPS=$reps BENCH_WARMUP=$warmup BENCH_PAIRS=$pairs BENCH_MATRIX=$matrix BENCH_SESSIONS=$sessions BENCH_SESSION_CALLS=$session_calls BENCH_EXACT_VIA_CHAINS=$exact_via_chains"
# Every connection the benchmark opens, the one that prepares included.
export PGOPTIONS="${PGOPTIONS:-} -c velmora_trsp.exact_via_chains=$exact_via_chains"
network=grid
out=""
. "$here/bench_cluster.sh"
bench_note_module

prepare_network() {
    echo "==> grid $side x $side: $(load_tables "$side" "$side")"
    query -c "SELECT prep_add_statements($side, $((seed % 1000)) / 1000.0, '$network', $pairs, $matrix)" >/dev/null
    echo "==> preparing it as '$network'"
    query -c "SELECT turn_restrict_prepare_network('$network',
        'SELECT id, source, target, cost, reverse_cost FROM edges_$side',
        'SELECT target_id, via_path, to_cost FROM restrictions_$side')" >/dev/null
    network_file="$CLUSTER_DIR/data/velmora_networks/$(query -c "SELECT oid FROM pg_database
        WHERE datname = current_database()")/$network.network"
    [ -f "$network_file" ] || {
        echo "the prepared network's file is not at $network_file" >&2
        return 1
    }
    query -c "SELECT format('    %s bytes, %s per edge, %s landmarks', bytes, bytes_per_edge, landmarks)
        FROM prepared_networks WHERE name = '$network'"
}

# All rounds on one connection; rounds below 1 are the warm-up.  Fails when
# a pair's total differs between runs or modes, or a statement's result
# between rounds.
time_rounds() {
    local round mismatches
    echo "==> $warmup warm-up and $reps timed rounds: $(query -c "SELECT count(*) FROM prep_query")" \
        "statements and $pairs pairs twice"
    for ((round = 1 - warmup; round <= reps; round++)); do
        echo "\\warn '    round $round'"
        echo "SELECT prep_round($round, '$network');"
    done | cluster_psql -At >/dev/null
    query -c "SELECT turn_restrict_drop_network('prepared_timed')" >/dev/null
    mismatches="$(query -c "SELECT * FROM prep_mismatches()")"
    if [ -n "$mismatches" ]; then
        echo "FAILED: results that should be equal are not:" >&2
        echo "$mismatches" >&2
        return 1
    fi
}

# The script of one session: its settings, a wait for its turn, its calls
# (pairs after those of the sessions before it), a line saying it is done,
# and a wait, idle, for the stop.
session_script() {
    local workload="$1" cache="$2" session="$3" dir="$4" route
    [ "$cache" = 0 ] && echo "SET velmora_trsp.memory_cache = 0;"
    [ "$workload" = plain ] && echo "SET velmora_trsp.landmarks = off;"
    echo "\\! while [ ! -e $dir/go_$session ]; do sleep 0.05; done"
    if [ "$workload" != idle ]; then
        route="prep_route_sql('$network', source, target)"
        [ "$workload" = reading ] && route="prep_reading_route_sql($side, source, target)"
        query -c "SELECT $route || ';' FROM generate_series(0, $session_calls - 1) AS k
            JOIN prep_pair ON id = ($session * $session_calls + k) % $pairs + 1 ORDER BY k"
    fi
    echo "\\echo ready"
    echo "\\! while [ ! -e $dir/stop ]; do sleep 0.1; done"
}

# Waits until the command succeeds, for at most $1 seconds, while every
# session's psql (the pids in $session_pids) still runs.
wait_for() {
    local limit="$1" waited=0 pid
    shift
    until "$@"; do
        for pid in "${session_pids[@]}"; do
            kill -0 "$pid" 2>/dev/null || {
                echo "a session ended early; its output:" >&2
                cat "$dir"/*.out >&2
                return 1
            }
        done
        if ((waited >= limit * 10)); then
            echo "timed out waiting for: $*" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

sessions_in_state() {
    [ "$(query -c "SELECT count(*) FROM pg_stat_activity
        WHERE application_name = '$app' AND state = '$1'")" = "$sessions" ]
}

# Private memory (bytes) of one backend: all of it, and that of the
# network's mapping alone.
private_bytes() {
    awk '/^Private_(Clean|Dirty):/ { kb += $2 } END { print kb * 1024 }' "/proc/$1/smaps_rollup"
}
mapping_private_bytes() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { network = index($0, "/velmora_networks/") > 0 }
         network && /^Private_(Clean|Dirty):/ { kb += $2 } END { print kb * 1024 }' "/proc/$1/smaps"
}

# Opens the sessions of one workload (idle, landmarks, plain or reading)
# with velmora_trsp.memory_cache at its default or 0; when all are
# connected, lets them make their calls one after the other; when all are
# idle, measures them and records it in prep_memory; then closes them.
measure_sessions() {
    local workload="$1" cache="$2" i pid total=0 mapping=0 bytes map page_cache
    dir="$out/sessions_${workload}_$cache"
    app="prepbench_${workload}_$cache"
    session_pids=()
    mkdir -p "$dir"
    for ((i = 0; i < sessions; i++)); do
        session_script "$workload" "$cache" "$i" "$dir" >"$dir/$i.sql"
        PGAPPNAME="$app" cluster_psql -At -f "$dir/$i.sql" >"$dir/$i.out" 2>&1 &
        session_pids+=($!)
    done
    wait_for 60 sessions_in_state idle
    for ((i = 0; i < sessions; i++)); do
        touch "$dir/go_$i"
        wait_for 600 grep -qx ready "$dir/$i.out"
    done
    # The last calls' backends settle (their results sent, memory returned).
    sleep 1
    wait_for 30 sessions_in_state idle
    for pid in $(query -c "SELECT pid FROM pg_stat_activity WHERE application_name = '$app'"); do
        bytes="$(private_bytes "$pid")"
        map="$(mapping_private_bytes "$pid")"
        total=$((total + bytes - map))
        mapping=$((mapping + map))
    done
    page_cache="$(fincore --bytes --noheadings --output RES "$network_file")"
    touch "$dir/stop"
    for pid in "${session_pids[@]}"; do
        wait "$pid"
    done
    query -c "INSERT INTO prep_memory VALUES ('$workload', '$cache', $sessions, $total, $mapping, $page_cache)"
    awk -v w="$workload" -v c="$cache" -v t="$total" -v m="$mapping" -v p="$page_cache" 'BEGIN {
        printf "    %s, memory_cache %s: backends %.1f MiB private (and %.1f MiB of the network mapped" \
            " privately), network file %.1f MiB in the page cache\n", w, c, t / 1048576, m / 1048576, p / 1048576 }'
}

measure_memory() {
    local workload cache
    echo "==> memory of $sessions sessions, $session_calls calls each"
    measure_sessions idle default
    for workload in landmarks plain reading; do
        for cache in default 0; do
            measure_sessions "$workload" "$cache"
        done
    done
}

write_results() {
    local elapsed=$(($(date +%s) - started)) default_cache notes
    notes="$(bench_kept_notes "$results")"
    default_cache="$(query -c "LOAD '\$libdir/libvelmora_trsp'" -c "SHOW velmora_trsp.memory_cache")"
    {
        echo "# Prepared networks against the reading call"
        echo
        echo "Command: \`BENCH_PREPARED=1 scripts/bench\` (benchmarks/server/prepared.sh) with" \
            "$settings. It took $elapsed s, building and installing included. Run of" \
            "$(date -u '+%Y-%m-%d %H:%M UTC')."
        echo
        bench_machine
        echo
        echo "The $side x $side grid of the server benchmark (seed $seed, with its restrictions)," \
            "prepared once with the default landmarks as '$network'; every connection has" \
            "velmora_trsp.exact_via_chains = $exact_via_chains (the reading call too). Every time was taken inside" \
            "the backend (clock_timestamp() around the statement, in a plpgsql loop) on one" \
            "connection with the tables in shared buffers; each round runs every statement once," \
            "starting one later each round, then every pair with landmarks on and off (the order" \
            "alternating); $warmup warm-up round(s), then $reps timed, medians. The reading call" \
            "is \`turn_restrict_shortest_path_vertex(<edge query>, 0, $((side * side - 1)), true," \
            "true, <restriction query>)\`, corner to corner; calls on the network are the same" \
            "function on \`'$network'::prepared_network\`. The vertex pairs and the matrix's" \
            "vertices are drawn at random over the grid (seeded). Preparing is timed as" \
            "preparing the same grid again under another name (the previous copy dropped" \
            "before, untimed)."
        echo
        query -v network="$network" -f "$here/prepared_report.sql"
        echo
        echo "Memory: $sessions connections open at once; one after the other, each made" \
            "$session_calls vertex calls (pairs of the list above, different for each session)," \
            "then all sat idle while the server's memory was read: the sum over the $sessions" \
            "backends of Private_Clean + Private_Dirty (/proc/<pid>/smaps_rollup), without the" \
            "private pages of the network's mapping (/proc/<pid>/smaps), which are page cache," \
            "plus the pages of the network's file in the page cache (\`fincore\`), counted once." \
            "Growth per session = (that total - the same for $sessions sessions that made no" \
            "call) / $sessions, against the network's bytes. memory_cache default is" \
            "$default_cache; 0 frees the engine's blocks at the end of every call. Reading calls" \
            "build a graph of their own in every backend: the contrast."
        if [ -n "$notes" ]; then
            echo
            echo "$notes"
        fi
    } >"$results.new"
    mv "$results.new" "$results"
    echo
    cat "$results"
}

bench_cluster_start 1GB "$here/prepared.sql"
prepare_network
time_rounds
measure_memory
write_results
