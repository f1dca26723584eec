#!/usr/bin/env bash
# The server benchmark proper; scripts/bench builds and installs what it
# needs and then runs this.  On a throwaway cluster it loads seeded grid
# networks, times the path functions and the two read floors in
# interleaved rounds on one connection, probes the peak memory of fresh
# backends, profiles the largest vertex call with perf, and writes
# RESULTS.md next to this file (and prints it).  Settings: see scripts/bench.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/scripts/lib/cluster.sh"

read -r -a sides <<<"${BENCH_SIDES:-71 224 707}"
seed="${BENCH_SEED:-1}"
reps="${BENCH_REPS:-9}"
warmup="${BENCH_WARMUP:-1}"
pairs="${BENCH_PAIRS:-3}"
memory_probes="${BENCH_MEMORY_PROBES:-3}"
perf_calls="${BENCH_PERF_CALLS:-5}"
shuffled="${BENCH_SHUFFLED:-1}"
build="${BENCH_BUILD_DIR:-$root/build/bench-server}"
results="${BENCH_RESULTS:-$here/RESULTS.md}"
started="${BENCH_STARTED:-$(date +%s)}"
settings="BENCH_SIDES=\"${sides[*]}\" BENCH_SEED=$seed BENCH_REPS=$reps BENCH_WARMUP=$warmup BENCH_PAIRS=$pairs BENCH_MEMORY_PROBES=$memory_probes BENCH_PERF_CALLS=$perf_calls BENCH_SHUFFLED=$shuffled"
# Everything the benchmark keeps that is not in the database.
out=""
. "$here/bench_cluster.sh"
bench_note_module

start_cluster() {
    bench_cluster_start 1GB "$here/driver.sql" "$here/batches.sql" "$here/via_chains.sql"
}

load_network() {
    local side="$1" summary
    local edges="$out/edges_$side.csv" restrictions="$out/restrictions_$side.csv"
    local long_restrictions="$out/restrictions_long_$side.csv"
    echo "==> grid $side x $side: $("$build/grid_network_export" --side="$side" --seed="$seed" \
        "$edges" "$restrictions")"
    # The same network with chains of 2 to 5 via edges at 5% of the
    # intersections; only its restrictions are kept.
    echo "    long-chain variant: $("$build/grid_network_export" --side="$side" --seed="$seed" \
        --long-chains=0.05 "$out/edges_long_$side.csv" "$long_restrictions")"
    cluster_psql >/dev/null <<SQL
CREATE TABLE edges_$side (id int4, source int4, target int4, cost float8, reverse_cost float8);
CREATE TABLE restrictions_$side (target_id int4, via_path text, to_cost float8);
\\copy edges_$side FROM '$edges' (FORMAT csv, HEADER)
\\copy restrictions_$side FROM '$restrictions' (FORMAT csv, HEADER)
CREATE TABLE restrictions_long_$side (target_id int4, via_path text, to_cost float8);
\\copy restrictions_long_$side FROM '$long_restrictions' (FORMAT csv, HEADER)
VACUUM (FREEZE, ANALYZE) edges_$side;
VACUUM (FREEZE, ANALYZE) restrictions_$side;
VACUUM (FREEZE, ANALYZE) restrictions_long_$side;
SELECT bench_add_network($side, $((seed % 1000)) / 1000.0, $pairs);
SELECT bench_add_batches($side, $((seed % 1000)) / 1000.0);
SELECT bench_add_chains($side);
SQL
    rm -f "$edges" "$restrictions" "$out/edges_long_$side.csv" "$long_restrictions"
    if [ "$shuffled" = 1 ]; then
        summary="$(load_tables "$side" "${side}_shuffled" --shuffle)"
        echo "    shuffled rows and ids: $summary"
        [[ "$summary" =~ start\ vertex\ ([0-9]+),\ end\ vertex\ ([0-9]+) ]]
        query -c "SELECT bench_add_shuffled($side, ${BASH_REMATCH[1]}, ${BASH_REMATCH[2]})" >/dev/null
    fi
}

# All rounds on one connection; rounds below 1 are the warm-up.
time_rounds() {
    local round
    echo "==> $warmup warm-up and $reps timed rounds of $(query -c "SELECT count(*) FROM bench_query") statements"
    for ((round = 1 - warmup; round <= reps; round++)); do
        echo "\\echo '    round $round'"
        echo "SELECT bench_round($round);"
    done | cluster_psql -At >/dev/null
    # A statement whose result changed between rounds is not measuring one thing.
    local unstable
    unstable="$(query -c "SELECT string_agg(label, ', ') FROM bench_query q
        WHERE (SELECT count(DISTINCT result) FROM bench_sample WHERE query_id = q.id) > 1")"
    if [ -n "$unstable" ]; then
        echo "results changed between rounds: $unstable" >&2
        return 1
    fi
}

# The peak resident set of a fresh backend after the given statements.
fresh_backend_peak() {
    local args=() statement
    for statement in "$@"; do
        args+=(-c "$statement")
    done
    query "${args[@]}" -c "SELECT bench_vm_hwm()" | tail -n 1
}

probe_memory() {
    local side probe sql bytes i
    echo "==> peak memory of fresh backends ($memory_probes probes each)"
    for ((i = 0; i < memory_probes; i++)); do
        # The module's own share: its library loaded into a backend that
        # then runs the smallest read floor.
        sql="$(query -c "SELECT sql FROM bench_query WHERE side = ${sides[0]} AND kind = 'read_floor'")"
        query -c "INSERT INTO bench_memory VALUES (NULL, 'fresh', $(fresh_backend_peak)),
            (${sides[0]}, 'library', $(fresh_backend_peak "LOAD '\$libdir/libvelmora_trsp'" "$sql"))" >/dev/null
        for side in "${sides[@]}"; do
            for probe in read_floor call; do
                sql="$(query -c "SELECT sql FROM bench_query WHERE side = $side
                    AND kind = '$([ "$probe" = call ] && echo vertex_corner || echo read_floor)'")"
                if [ "$probe" = call ]; then
                    # The call's time in this fresh backend is its cold time.
                    sql="INSERT INTO bench_cold SELECT $side, bench_time(\$cold\$$sql\$cold\$)"
                fi
                bytes="$(fresh_backend_peak "$sql")"
                query -c "INSERT INTO bench_memory VALUES ($side, '$probe', $bytes)" >/dev/null
            done
            probe_chain_memory "$side"
        done
        # The batches on the largest grid, on 1 and 8 threads.
        side="${sides[${#sides[@]} - 1]}"
        for probe in matrix_1 matrix_8 points_1 points_8; do
            sql="$(query -c "SELECT sql FROM bench_query WHERE side = $side
                AND kind = '${probe%_*}' AND threads = ${probe#*_}")"
            bytes="$(fresh_backend_peak "SET velmora_trsp.max_threads = ${probe#*_}" "$sql")"
            query -c "INSERT INTO bench_memory VALUES ($side, '$probe', $bytes)" >/dev/null
        done
    done
}

# Peak memory of the exact via-chain calls: the own restrictions with the
# setting on (call_on; "call" is the same call off), and the long-chain
# variant off and on.
probe_chain_memory() {
    local side="$1" probe label sql bytes
    for probe in call_on long_off long_on; do
        case "$probe" in
            call_on) label="vertex corners, own restrictions, exact on" ;;
            long_off) label="vertex corners, long chains, exact off" ;;
            long_on) label="vertex corners, long chains, exact on" ;;
        esac
        sql="$(query -c "SELECT sql FROM bench_query WHERE side = $side AND label = '$label'")"
        bytes="$(fresh_backend_peak "SET velmora_trsp.exact_via_chains = ${probe##*_}" "$sql")"
        query -c "INSERT INTO bench_memory VALUES ($side, '$probe', $bytes)" >/dev/null
    done
}

# perf record of one backend while it repeats the largest corner-to-corner
# vertex call; leaves the tables in $out/perf.md, or a note in
# $out/perf.note when perf is missing or fails.
profile_largest() {
    local side="${sides[${#sides[@]} - 1]}" sql pid psql_pid perf_pid i status=0
    if [ "$perf_calls" -le 0 ]; then
        echo "No profile taken (BENCH_PERF_CALLS=0)." >"$out/perf.note"
        return 0
    fi
    if ! command -v perf >/dev/null; then
        echo "perf is not installed (package linux-perf): no profile." >"$out/perf.note"
        return 0
    fi
    echo "==> perf record of $perf_calls vertex calls on the $side x $side grid"
    sql="$(query -c "SELECT sql FROM bench_query WHERE side = $side AND kind = 'vertex_corner'")"
    {
        echo "\\o $out/backend.pid"
        echo "SELECT pg_backend_pid();"
        echo "\\o"
        # Time for perf to attach before the first call.
        echo "SELECT pg_sleep(1);"
        for ((i = 0; i < perf_calls; i++)); do
            echo "$sql;"
        done
    } >"$out/profile.sql"
    query -f "$out/profile.sql" >/dev/null &
    psql_pid=$!
    for ((i = 0; i < 100; i++)); do
        [ -s "$out/backend.pid" ] && break
        sleep 0.05
    done
    pid="$(head -n 1 "$out/backend.pid")"
    perf record -g -p "$pid" -o "$out/perf.data" >"$out/perf.log" 2>&1 &
    perf_pid=$!
    wait "$psql_pid" || status=$?
    kill -INT "$perf_pid" 2>/dev/null || true
    wait "$perf_pid" || true
    if [ "$status" -ne 0 ]; then
        return "$status"
    fi
    if [ -n "${BENCH_PERF_DATA:-}" ]; then
        cp "$out/perf.data" "$BENCH_PERF_DATA"
    fi
    if ! perf script -i "$out/perf.data" -F period,ip,sym,dso >"$out/perf.script" 2>>"$out/perf.log" ||
        ! awk -v top=15 -f "$here/perf_split.awk" "$out/perf.script" >"$out/perf.md"; then
        { echo "perf recorded no usable profile:"; tail -n 5 "$out/perf.log"; } >"$out/perf.note"
    fi
}

profile_section() {
    echo "## Where a call spends its time"
    echo
    if [ -f "$out/perf.note" ]; then
        cat "$out/perf.note"
        return 0
    fi
    local side="${sides[${#sides[@]} - 1]}" samples
    samples="$(grep -m1 -o '[0-9]* samples' "$out/perf.log" || echo "no sample count")"
    echo "\`perf record -g -p <backend>\` while one backend ran the $side x $side" \
        "corner-to-corner vertex call $perf_calls times ($samples). The first table is self" \
        "time; the second also charges the time spent in the kernel and in libc to the" \
        "caller in the server or the module that caused it (page faults on fresh memory" \
        "belong to the code that first writes it)."
    echo
    cat "$out/perf.md"
}

write_results() {
    local elapsed=$(($(date +%s) - started)) notes
    notes="$(bench_kept_notes "$results")"
    {
        echo "# Server benchmark results"
        echo
        echo "Command: \`scripts/bench\` with $settings. It took $elapsed s," \
            "building and installing included. Run of $(date -u '+%Y-%m-%d %H:%M UTC')."
        echo
        bench_machine
        echo
        echo "Each statement was timed inside the backend (clock_timestamp() around it, in a" \
            "plpgsql loop) on one connection with every table cached in shared buffers. A round" \
            "runs every statement of every size once, starting one statement later each" \
            "round; $warmup warm-up round(s), then $reps timed. The vertex and edge calls are" \
            "\`SELECT count(*) FROM <function>(...)\` with the restriction query; the read floor" \
            "is \`bench_read_floor\` (benchmarks/server/read_floor.c), which reads the edge and" \
            "restriction queries as the module's readers do and keeps nothing; \`count(*)\`" \
            "is \`SELECT count(*) FROM (<edge query>) e\` with parallel workers off."
        echo
        echo "## Networks"
        echo
        query -f "$here/networks.sql"
        echo
        echo "## Times"
        echo
        query -f "$here/report.sql"
        echo
        echo "Call = the vertex function corner to corner. Per edge = call time / edges; its" \
            "growth is against the smallest grid. Random pairs: the lowest and highest median of" \
            "the $pairs random far-apart pairs. Peak above floor: VmHWM of a fresh backend after" \
            "one call minus VmHWM of a fresh backend after the read floor alone (medians of" \
            "$memory_probes probes), per edge. Call up to the engine: the vertex call with" \
            "target vertex -1, which reads the edge query into records, checks them and stops" \
            "with \"Target id was not found.\" before the restriction query and the engine; the" \
            "rest of the call (restrictions, engine, result rows) is the call minus that."
        echo
        query -f "$here/memory.sql"
        echo
        echo "## Many routes in one call"
        echo
        echo "Each batch against the single call it replaces, in the same rounds (targets:" \
            "the highest ratio allowed). The machine is shared with other work, so the thread" \
            "figures are noisy; they come from interleaved rounds, never from separate runs."
        echo
        query -f "$here/batch_report.sql"
        echo
        echo "## Exact via chains"
        echo
        echo "The corner-to-corner calls with velmora_trsp.exact_via_chains off and on, timed" \
            "in the same interleaved rounds, with the network's own restrictions (its few" \
            "two-edge chains) and with the long-chain variant: the same network and" \
            "restrictions plus a chain of 2 to 5 via edges at 5% of the intersections" \
            "(\`grid_network_export --long-chains=0.05\`). Peak above floor: VmHWM of a" \
            "fresh backend after the call minus that after the read floor (medians of" \
            "$memory_probes probes); the own-restrictions row compares it with the call" \
            "measured above."
        echo
        query -f "$here/via_chains_report.sql"
        echo
        profile_section
        if [ -n "$notes" ]; then
            echo
            echo "$notes"
        fi
    } >"$results.new"
    mv "$results.new" "$results"
    echo
    cat "$results"
}

# The README's summary of this benchmark: its block between the markers is
# rewritten with the medians table of a run that wrote the default results.
update_readme() {
    local readme="$root/README.md" block
    [ "$results" = "$here/RESULTS.md" ] && [ -f "$readme" ] || return 0
    block="$out/readme-block.md"
    {
        echo "<!-- server benchmark: start -->"
        echo "### Whole calls against a real server"
        echo
        echo "\`./scripts/bench\` builds and installs the extension, starts a throwaway server,"
        echo "loads seeded grids (random costs, about 10% one-way, 5% forbidden and 5% penalised"
        echo "turns, a few two-edge via chains) and times both functions inside the server against"
        echo "two floors: \`count(*)\` over the edge query, and a read floor that reads the edge and"
        echo "restriction queries exactly as the extension does. Sizes and repetitions are set with"
        echo "\`BENCH_*\` variables (see the script); the full tables, the memory breakdown and the"
        echo "profile of the 1M-edge call are in [benchmarks/server/RESULTS.md](benchmarks/server/RESULTS.md)."
        echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, medians:"
        echo
        awk '/^Medians:/ {on = 1; next} on && /^\|/ {print; seen = 1; next} on && seen {exit}' "$results"
        echo "<!-- server benchmark: end -->"
    } >"$block"
    awk -v block="$block" '
        /<!-- server benchmark: start -->/ {while ((getline line < block) > 0) print line; skip = 1; next}
        /<!-- server benchmark: end -->/ {skip = 0; next}
        !skip {print}' "$readme" >"$readme.new"
    mv "$readme.new" "$readme"
}

start_cluster
for side in "${sides[@]}"; do
    load_network "$side"
done
time_rounds
probe_memory
profile_largest
write_results
update_readme
