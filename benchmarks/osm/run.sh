#!/usr/bin/env bash
# The loader benchmark proper; scripts/bench-osm builds and installs what it
# needs and then runs this.  For each size it generates the synthetic city
# (make_city_osm), and on a throwaway cluster times, in interleaved rounds,
# velmora-osm loading it against two floors: osm_read_floor (libosmium
# reading the file with node locations) and a COPY floor (the loader's own
# output rows, dumped once with COPY TO, copied into fresh tables in one
# transaction through psql in the loader's format, binary with FREEZE, and
# its indexes built, then ANALYZE, as the loader does); with
# BENCH_OSM_NODE_CACHE=1 (the default) each round also times the loader
# with --node-cache (its default sparse file) against its in-memory load.
# The server's
# maintenance_work_mem is the loader's own (256MB), for both.  Writes RESULTS.md next to this file and prints it.
# Settings: see scripts/bench-osm.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/scripts/lib/cluster.sh"

read -r -a sizes <<<"${BENCH_OSM_WAYS:-100000 1000000}"
seed="${BENCH_OSM_SEED:-1}"
reps="${BENCH_OSM_REPS:-5}"
warmup="${BENCH_OSM_WARMUP:-1}"
geometry="${BENCH_OSM_GEOMETRY:-0}"
perf_runs="${BENCH_OSM_PERF:-1}"
node_cache="${BENCH_OSM_NODE_CACHE:-1}"
build="${BENCH_OSM_BUILD_DIR:-$root/build/bench-osm}"
loader="${BENCH_OSM_LOADER:-${VELMORA_BINDIR:-/usr/local/bin}/velmora-osm}"
results="${BENCH_OSM_RESULTS:-$here/RESULTS.md}"
started="${BENCH_STARTED:-$(date +%s)}"
settings="BENCH_OSM_WAYS=\"${sizes[*]}\" BENCH_OSM_SEED=$seed BENCH_OSM_REPS=$reps BENCH_OSM_WARMUP=$warmup BENCH_OSM_GEOMETRY=$geometry BENCH_OSM_PERF=$perf_runs BENCH_OSM_NODE_CACHE=$node_cache"
loader_args=()
if [ "$geometry" = 1 ]; then
    loader_args+=(--geometry)
fi
out=""
tables="osm_edges osm_vertices osm_restrictions"

query() {
    cluster_psql -At "$@"
}

now() {
    date +%s.%N
}

since() {
    awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'
}

# Median of the numbers on stdin.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A clean start for each timed step: no tables of the last one, no dirty
# buffers of it to write back.
fresh_database() {
    query -c "SET client_min_messages = warning" -c "DROP TABLE IF EXISTS $(echo "$tables" | sed 's/ /, /g')" \
        -c "DROP TABLE IF EXISTS floor_edges, floor_vertices, floor_restrictions" -c "CHECKPOINT" >/dev/null
}

# One line into the round log: size round step seconds peak_kb
record() {
    echo "$*" >>"$out/rounds.tsv"
}

run_read_floor() {
    local size="$1" round="$2" file="$3" t0 line
    t0="$(now)"
    line="$("$build/osm_read_floor" "$file")"
    record "$size" "$round" read "$(since "$t0")" "$(echo "$line" | awk '{ for (i = 1; i < NF; i++) if ($i == "peak_rss_kb") print $(i + 1) }')"
    echo "$line" >"$out/floor-$size.txt"
}

# run_loader SIZE ROUND FILE STEP [ARGS...]: one timed load, recorded as STEP.
run_loader() {
    local size="$1" round="$2" file="$3" step="$4" t0 seconds
    shift 4
    fresh_database
    t0="$(now)"
    /usr/bin/time -f "%M" -o "$out/time.txt" "$loader" "${loader_args[@]}" "$@" "$file" \
        2>"$out/$step-$size-$round.log" || {
        cat "$out/$step-$size-$round.log" >&2
        return 1
    }
    seconds="$(since "$t0")"
    record "$size" "$round" "$step" "$seconds" "$(tail -n 1 "$out/time.txt")"
}

# The loader's rows of the last load, once per size, and the statements
# that copy them back into fresh tables with the loader's indexes.
dump_output() {
    local size="$1" t
    for t in $tables; do
        query -c "\\copy $t TO '$out/$t-$size.copy' (FORMAT binary)"
    done
    {
        echo "BEGIN;"
        for t in $tables; do
            query -c "SELECT 'CREATE TABLE floor_${t#osm_} (' || string_agg(quote_ident(attname) || ' '
                          || format_type(atttypid, atttypmod), ', ' ORDER BY attnum) || ');'
                      FROM pg_attribute WHERE attrelid = '$t'::regclass AND attnum > 0 AND NOT attisdropped"
            echo "\\copy floor_${t#osm_} FROM '$out/$t-$size.copy' (FORMAT binary, FREEZE)"
        done
        query -c "SELECT regexp_replace(regexp_replace(pg_get_indexdef(indexrelid),
                      ' ON (\\S+\\.)?osm_(\\w+) ', ' ON floor_\\2 '), 'INDEX \\S+ ON', 'INDEX ON') || ';'
                  FROM pg_index WHERE indrelid IN ('osm_edges'::regclass, 'osm_vertices'::regclass,
                                                    'osm_restrictions'::regclass)
                  ORDER BY indexrelid"
        for t in $tables; do
            echo "ANALYZE floor_${t#osm_};"
        done
        echo "COMMIT;"
    } >"$out/copy-floor-$size.sql"
    query -c "SELECT string_agg(indexdef, '; ' ORDER BY indexname) FROM pg_indexes
              WHERE tablename IN ('osm_edges', 'osm_vertices', 'osm_restrictions')" >"$out/indexes-$size.txt"
    for t in $tables; do
        echo "$t $(query -c "SELECT count(*) FROM $t") $(query -c "SELECT pg_size_pretty(pg_table_size('$t'))")"
    done >"$out/rows-$size.txt"
}

run_copy_floor() {
    local size="$1" round="$2" t0
    fresh_database
    t0="$(now)"
    cluster_psql -f "$out/copy-floor-$size.sql" >/dev/null
    record "$size" "$round" copy "$(since "$t0")" 0
}

# perf profile of one load of the largest file: where the loader's own
# process spends its time (the server's COPY work is in the backend).
profile_loader() {
    local size="$1" file="$2"
    [ "$perf_runs" -gt 0 ] && command -v perf >/dev/null || return 0
    fresh_database
    if ! perf record -q -F 2000 -g -o "$out/perf.data" -- "$loader" "${loader_args[@]}" "$file" \
        2>"$out/perf-load.log" >/dev/null; then
        echo "==> perf record failed: no profile" >&2
        return 0
    fi
    perf report -q -i "$out/perf.data" --stdio --no-children --sort dso,symbol --percent-limit 1.5 \
        -g none 2>/dev/null |
        awk 'NF >= 4 { symbol = $4; for (i = 5; i <= NF && $i != "-"; i++) symbol = symbol " " $i
                       printf "%7s  %-20s %s\n", $1, $2, substr(symbol, 1, 100) }' |
        head -n 25 >"$out/perf-$size.txt" || true
}

figure() {
    awk -v size="$1" -v step="$2" -v col="$3" '$1 == size && $2 > 0 && $3 == step { print $col }' "$out/rounds.tsv" | median
}

peak() {
    awk -v size="$1" -v step="$2" '$1 == size && $3 == step && $5 > max { max = $5 } END { print max + 0 }' "$out/rounds.tsv"
}

# The loader's own phase times from the summary of its round-1 log
# (STEP: loader, or loader-cache).
phases() {
    grep -m1 '^  time ' "$out/${2:-loader}-$1-1.log" | sed 's/^  time *//'
}

write_results() {
    local smallest="${sizes[0]}" base_per_way="" size nodes ways relations read copy load floors
    {
        echo "# Loader benchmark"
        echo
        echo "Command: \`scripts/bench-osm\` with $settings. It took $(($(date +%s) - started)) s," \
            "finished $(date -u '+%Y-%m-%d %H:%M UTC')."
        echo
        echo "- $(nproc) cores, CPU \"$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')\"," \
            "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) memory; a shared machine, so" \
            "only ratios measured in the same interleaved rounds mean much."
        echo "- Input: \`make_city_osm --ways N --seed $seed\` (benchmarks/osm), a synthetic city in .osm.pbf."
        echo "- Each round (after $warmup warm-up) runs, one after the other: the read floor, the loader," \
            "$([ "$node_cache" = 1 ] && echo "the loader with --node-cache (a file in the cluster's directory),")" \
            "the COPY floor; before each but the first the tables are dropped and a CHECKPOINT taken." \
            "Figures are medians of $reps rounds; peak memory is the largest maximum resident set size."
        echo "- Read floor: \`osm_read_floor\`, one libosmium pass over nodes, ways and relations with a" \
            "flex_mem node location index, every way's node locations looked up."
        echo "- COPY floor: the rows the loader wrote (dumped once with COPY TO), copied with psql's" \
            "\\copy (FORMAT binary, FREEZE), as the loader sends them, into fresh tables created in one" \
            "transaction, then the loader's indexes" \
            "($(cut -c1-400 "$out/indexes-$smallest.txt" | sed 's/CREATE INDEX //g; s/USING btree //g')) and ANALYZE of the three tables, COMMIT."
        echo "- Loader: \`velmora-osm ${loader_args[*]:+${loader_args[*]} }FILE\` into an empty database, wall time of the" \
            "process including connecting and committing; peak memory from \`/usr/bin/time\`."
        echo "- Server: a throwaway cluster (fsync off, shared_buffers 1GB, max_wal_size 4GB," \
            "maintenance_work_mem 256MB as the loader sets it for its index builds), on a Unix socket."
        echo
        echo "| ways | nodes | relations | read floor (s) | COPY floor (s) | floors (s) | loader (s) | loader / floors | nodes/s | ways/s | loader peak (MB) | read floor peak (MB) | loader µs per way | per way vs smallest |"
        echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
        for size in "${sizes[@]}"; do
            read -r nodes ways relations <<<"$(awk '{ print $2, $4, $6 }' "$out/floor-$size.txt")"
            read="$(figure "$size" read 4)"
            copy="$(figure "$size" copy 4)"
            load="$(figure "$size" loader 4)"
            awk -v n="$nodes" -v w="$ways" -v r="$relations" -v rd="$read" -v cp="$copy" -v ld="$load" \
                -v lp="$(peak "$size" loader)" -v fp="$(peak "$size" read)" -v base="$base_per_way" '
                function group(x,   s, tail) {
                    s = sprintf("%d", x)
                    for (tail = ""; length(s) > 3; s = substr(s, 1, length(s) - 3))
                        tail = "," substr(s, length(s) - 2) tail
                    return s tail
                }
                BEGIN {
                    per_way = ld / w * 1e6
                    if (base == "") base = per_way
                    printf "| %s | %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %.0f | %.0f | %.2f | %.2f |\n",
                        group(w), group(n), group(r), rd, cp, rd + cp, ld, ld / (rd + cp), group(n / ld), group(w / ld),
                        lp / 1024, fp / 1024, per_way, per_way / base
                }'
            if [ -z "$base_per_way" ]; then
                base_per_way="$(awk -v ld="$load" -v w="$ways" 'BEGIN { print ld / w * 1e6 }')"
            fi
        done
        if [ "$node_cache" = 1 ]; then
            echo
            echo "With \`--node-cache FILE\` (its default sparse file: (id, location) pairs, sorted once" \
                "before the first way), against the in-memory load of the same rounds:"
            echo
            echo "| ways | loader in memory (s) | loader, sparse node cache (s) | node cache / in memory | peak in memory (MB) | peak with node cache (MB) |"
            echo "|---:|---:|---:|---:|---:|---:|"
            for size in "${sizes[@]}"; do
                read -r ways <<<"$(awk '{ print $4 }' "$out/floor-$size.txt")"
                awk -v w="$ways" -v ld="$(figure "$size" loader 4)" -v lc="$(figure "$size" loader-cache 4)" \
                    -v lp="$(peak "$size" loader)" -v cp="$(peak "$size" loader-cache)" '
                    BEGIN { printf "| %d | %.2f | %.2f | %.2f | %.0f | %.0f |\n", w, ld, lc, lc / ld, lp / 1024, cp / 1024 }' |
                    sed -E ':a; s/^(\| [0-9]+)([0-9]{3})/\1,\2/; ta'
            done
        fi
        echo
        echo "The loader's own phase times (its summary, round 1):"
        echo
        for size in "${sizes[@]}"; do
            echo "- $size ways: $(phases "$size")"
            if [ "$node_cache" = 1 ]; then
                echo "- $size ways, sparse node cache: $(phases "$size" loader-cache)"
            fi
        done
        echo
        echo "Rows written (table, rows, size):"
        echo
        for size in "${sizes[@]}"; do
            echo "- $size ways: $(sed 's/$/;/' "$out/rows-$size.txt" | tr '\n' ' ' | sed 's/; $//')"
        done
        local largest="${sizes[${#sizes[@]} - 1]}"
        if [ -s "$out/perf-$largest.txt" ]; then
            echo
            echo "Profile of the loader process loading the $largest-way file (\`perf record -F 2000\`," \
                "self time by library and symbol, entries of 1.5% and more):"
            echo
            echo '```'
            cat "$out/perf-$largest.txt"
            echo '```'
        fi
        echo
        echo "Summary of the largest load:"
        echo
        echo '```'
        sed -n '1,40p' "$out/loader-$largest-1.log"
        echo '```'
    } >"$results.new"
    # Notes written by hand below this heading are kept.
    if [ -f "$results" ] && grep -q '^## Notes' "$results"; then
        { echo; sed -n '/^## Notes/,$p' "$results"; } >>"$results.new"
    fi
    mv "$results.new" "$results"
}

# The README's summary of this benchmark: its block between the markers is
# rewritten with the table of a run that wrote the default results.
update_readme() {
    local readme="$root/README.md" block="$out/readme-block.md"
    [ "$results" = "$here/RESULTS.md" ] && grep -q '^<!-- loader benchmark: start -->' "$readme" || return 0
    {
        echo "<!-- loader benchmark: start -->"
        echo "\`./scripts/bench-osm\` generates a seeded synthetic city (\`benchmarks/osm\`: a warped street"
        echo "grid with every highway class in about a real city's shares, roundabouts, motorways and"
        echo "their links, service roads, footways, buildings, and restriction relations of every kind,"
        echo "some of them broken) and loads it with \`velmora-osm\` into a throwaway server, against two"
        echo "floors measured in the same interleaved rounds: libosmium reading the file with node"
        echo "locations, and \`COPY\` of the loader's own output rows into fresh tables with its indexes"
        echo "and \`ANALYZE\`. Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, medians (all"
        echo "figures, phases and the profile in [benchmarks/osm/RESULTS.md](benchmarks/osm/RESULTS.md)):"
        echo
        awk '/^\| ways/ {on = 1} on && /^\|/ {print; next} on {exit}' "$results"
        if [ "$node_cache" = 1 ]; then
            echo
            echo "With \`--node-cache\` (sparse, the default) against the in-memory load, same rounds:"
            echo
            awk '/^\| ways \| loader in memory/ {on = 1} on && /^\|/ {print; next} on {exit}' "$results"
        fi
        echo "<!-- loader benchmark: end -->"
    } >"$block"
    awk -v block="$block" '
        /^<!-- loader benchmark: start -->/ { while ((getline line < block) > 0) print line; skip = 1; next }
        /^<!-- loader benchmark: end -->/ { skip = 0; next }
        !skip { print }' "$readme" >"$readme.new"
    mv "$readme.new" "$readme"
}

cluster_start -c shared_buffers=1GB -c max_wal_size=4GB -c maintenance_work_mem=256MB
out="$CLUSTER_DIR/bench"
mkdir -p "$out" "$build/data"
: >"$out/rounds.tsv"
if [ "$geometry" = 1 ]; then
    query -c "CREATE EXTENSION postgis" >/dev/null
fi

for size in "${sizes[@]}"; do
    file="$build/data/city-$size-$seed.osm.pbf"
    if [ ! -s "$file" ]; then
        t0="$(now)"
        echo "==> generating $file: $("$build/make_city_osm" --ways "$size" --seed "$seed" "$file") ($(since "$t0") s)"
    fi
    for ((round = 1 - warmup; round <= reps; round++)); do
        echo "==> $size ways, round $round"
        run_read_floor "$size" "$round" "$file"
        run_loader "$size" "$round" "$file" loader
        if [ "$node_cache" = 1 ]; then
            run_loader "$size" "$round" "$file" loader-cache --node-cache "$out/nodes.cache"
        fi
        if [ ! -f "$out/copy-floor-$size.sql" ]; then
            dump_output "$size"
        fi
        run_copy_floor "$size" "$round"
    done
done
profile_loader "${sizes[${#sizes[@]} - 1]}" "$build/data/city-${sizes[${#sizes[@]} - 1]}-$seed.osm.pbf"
write_results
update_readme
cat "$results"
