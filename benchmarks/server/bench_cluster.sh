# Sourced by the server benchmarks (run.sh, country.sh, prepared.sh), after
# scripts/lib/cluster.sh, with $here (this folder), $build (the helpers'
# build) and $seed set: their throwaway cluster, their grid tables and the
# machine lines of their results.

query() {
    cluster_psql -At "$@"
}

# Starts the cluster with the given shared_buffers and loads the module,
# the read floor and the given SQL files; sets $out, a folder in the
# cluster's directory for what the benchmark keeps outside the database.
bench_cluster_start() {
    local shared_buffers="$1" file files=()
    shift
    # Big enough shared buffers that the tables stay cached (a large
    # sequential scan would otherwise go through a small ring of buffers);
    # no parallel workers, so count(*) is a plain one-process scan; no JIT,
    # so no statement pays for compiling.
    cluster_start -c shared_buffers="$shared_buffers" -c max_parallel_workers_per_gather=0 -c jit=off
    out="$CLUSTER_DIR/bench"
    mkdir -p "$out"
    # The read floor is loaded by absolute path from the cluster's own
    # directory, so that it never reaches the server's library directory.
    cp "$build/bench_read_floor.so" "$CLUSTER_DIR/bench_read_floor.so"
    chmod 755 "$CLUSTER_DIR/bench_read_floor.so"
    for file in "$@"; do
        files+=(-f "$file")
    done
    cluster_psql -c "CREATE EXTENSION velmora_trsp" "${files[@]}" \
        -c "CREATE FUNCTION bench_read_floor(text, bool, text) RETURNS bigint
            AS '$CLUSTER_DIR/bench_read_floor.so', 'bench_read_floor'
            LANGUAGE C VOLATILE" >/dev/null
}

# Writes one grid (extra arguments go to grid_network_export) into
# edges_<name> and restrictions_<name>; prints the exporter's summary line.
load_tables() {
    local side="$1" name="$2" summary
    shift 2
    local edges="$out/edges_$name.csv" restrictions="$out/restrictions_$name.csv"
    summary="$("$build/grid_network_export" --side="$side" --seed="$seed" "$@" "$edges" "$restrictions")"
    cluster_psql >/dev/null <<SQL
CREATE TABLE edges_$name (id int4, source int4, target int4, cost float8, reverse_cost float8);
CREATE TABLE restrictions_$name (target_id int4, via_path text, to_cost float8);
\\copy edges_$name FROM '$edges' (FORMAT csv, HEADER)
\\copy restrictions_$name FROM '$restrictions' (FORMAT csv, HEADER)
VACUUM (FREEZE, ANALYZE) edges_$name;
VACUUM (FREEZE, ANALYZE) restrictions_$name;
SQL
    rm -f "$edges" "$restrictions"
    echo "$summary"
}

# Other work on this machine may install another build of the module
# while a benchmark runs; the checksum taken at the start tells.
bench_note_module() {
    module="$("${PG_CONFIG:-pg_config}" --pkglibdir)/libvelmora_trsp.so"
    module_sum="$(sha1sum "$module" | cut -d' ' -f1)"
}

# The machine, server and module lines of a results file (needs $root and
# bench_note_module).
bench_machine() {
    echo "- $(nproc) cores (\`nproc\`), CPU \"$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')\"," \
        "$(grep -m1 'cpu MHz' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//;s/\..*//') MHz," \
        "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
        "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "- $(. /etc/os-release && echo "$PRETTY_NAME"), $(query -c "SELECT version()" | cut -d, -f1)," \
        "module built by scripts/install (RelWithDebInfo)"
    local commit changes=""
    commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    if [ -n "$(git -C "$root" status --porcelain -- extra/trsp 2>/dev/null)" ]; then
        changes=", with uncommitted changes in extra/trsp"
    fi
    echo "- module as of commit $commit$changes"
    if [ "$(sha1sum "$module" | cut -d' ' -f1)" != "$module_sum" ]; then
        echo "- **warning: $module was replaced during the run; the figures may mix two builds**"
        echo "warning: $module was replaced during the run" >&2
    fi
}

# The hand-written notes of a results file: its lines from the heading
# "## Observations" on, which a new run keeps at its end.
bench_kept_notes() {
    [ -f "$1" ] && sed -n '/^## Observations/,$p' "$1"
    return 0
}
