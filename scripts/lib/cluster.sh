# Sourced by the scripts: a throwaway PostgreSQL cluster in a temporary
# directory, reachable only through a Unix socket in that directory.
#
#   cluster_start [-c name=value ...]   initdb + start; extra server settings
#   cluster_psql [psql args...]         psql against it, stopping on errors
#   cluster_stop                        stop and remove (also run on exit)
#   cluster_regress [--time-limit S] [pg_regress args...]
#                                       pg_regress against it (--use-existing)
#   cluster_check_no_crash [LOG [DATA]] fail when a server process died
#
# After cluster_start, PGHOST, PGPORT, PGUSER and PGDATABASE point at the
# cluster, and CLUSTER_DIR and CLUSTER_LOG (the server log) are set.  The
# cluster is stopped and removed when the script exits, also after a
# failure or an interrupt; a script that sets its own EXIT trap (before or
# after cluster_start) must call cluster_stop from it.  When run as root the server runs as the postgres
# OS user, since PostgreSQL refuses to run as root.

CLUSTER_DIR=""

_cluster_bindir() {
    "${PG_CONFIG:-pg_config}" --bindir
}

# Runs a server-side command as the cluster's OS user.
_cluster_as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd / && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

cluster_start() {
    local bindir owner
    bindir="$(_cluster_bindir)"
    CLUSTER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/velmora-cluster.XXXXXX")"
    # A caller that has an EXIT trap of its own calls cluster_stop from it.
    [ -n "$(trap -p EXIT)" ] || trap cluster_stop EXIT
    trap 'exit 130' INT TERM
    owner="$(id -un)"
    if [ "$(id -u)" -eq 0 ]; then
        owner=postgres
        chown postgres: "$CLUSTER_DIR"
    fi
    chmod 700 "$CLUSTER_DIR"
    CLUSTER_LOG="$CLUSTER_DIR/server.log"

    _cluster_as_owner "$bindir/initdb" -D "$CLUSTER_DIR/data" -U "$owner" \
        -A trust -E UTF8 --locale=C >"$CLUSTER_DIR/initdb.log" 2>&1 || {
        cat "$CLUSTER_DIR/initdb.log" >&2
        return 1
    }
    # The port only names the socket file: nothing listens on TCP.
    PGPORT="${CLUSTER_PORT:-$((20000 + RANDOM % 20000))}"
    _cluster_as_owner "$bindir/pg_ctl" -D "$CLUSTER_DIR/data" -l "$CLUSTER_LOG" -w \
        -o "-c listen_addresses='' -k $CLUSTER_DIR -p $PGPORT -c fsync=off $*" \
        start >/dev/null || {
        cat "$CLUSTER_LOG" >&2
        return 1
    }
    export PGHOST="$CLUSTER_DIR" PGPORT PGUSER="$owner" PGDATABASE=postgres
    export CLUSTER_DIR CLUSTER_LOG
}

cluster_psql() {
    "$(_cluster_bindir)/psql" -X -q -v ON_ERROR_STOP=1 "$@"
}

# The pg_regress that comes with the server's development files.
_cluster_pg_regress() {
    echo "$(dirname "$("${PG_CONFIG:-pg_config}" --pgxs)")/../test/regress/pg_regress"
}

# --time-limit SECONDS ends a run that hangs.
cluster_regress() {
    local limit=()
    if [ "${1:-}" = --time-limit ]; then
        limit=(timeout "$2")
        shift 2
    fi
    "${limit[@]}" "$(_cluster_pg_regress)" --use-existing --bindir="$(_cluster_bindir)" \
        --host="$PGHOST" --port="$PGPORT" --user="$PGUSER" "$@"
}

# The log lines of a server process that died: killed by a signal (the
# kernel's OOM killer sends SIGKILL), ended by an exception, or exited with
# a code the postmaster calls abnormal; and a PANIC.  The restart that
# follows ("terminating any other active server processes") is left out so
# that each death counts once.
CLUSTER_CRASH_PATTERN='\(PID [0-9]+\) (was terminated|exited with)|terminated by signal|PANIC:'

# Whether the postmaster of DATA_DIR answers on its socket.  Asked rather
# than looked up by pid: a postmaster that died stays a zombie where no one
# reaps it.  Rejecting connections (recovering, say) still counts as up.
_cluster_answers() {
    local pidfile="$1/postmaster.pid" status=0
    [ -f "$pidfile" ] || return 1
    "$(_cluster_bindir)/pg_isready" -q -t 10 -h "$(sed -n 5p "$pidfile")" -p "$(sed -n 4p "$pidfile")" ||
        status=$?
    [ "$status" -ne 2 ]
}

# cluster_check_no_crash [LOG [DATA_DIR]]: the cluster's (or the standby's)
# log and data directory.  Prints the lines around each death and fails
# when there is one or when the server is no longer running (a postmaster
# that died writes nothing).  Sets CLUSTER_CRASHES to the number found.
cluster_check_no_crash() {
    local log="${1:-$CLUSTER_LOG}" data="${2:-$CLUSTER_DIR/data}"
    CLUSTER_CRASHES="$(grep -cE "$CLUSTER_CRASH_PATTERN" "$log" || true)"
    if ! _cluster_answers "$data"; then
        echo "$log: the server is no longer running"
        CLUSTER_CRASHES=$((CLUSTER_CRASHES + 1))
    fi
    [ "$CLUSTER_CRASHES" -ne 0 ] || return 0
    grep -E -B2 -A4 "$CLUSTER_CRASH_PATTERN" "$log" | head -60 || true
    return 1
}

cluster_stop() {
    if [ -z "$CLUSTER_DIR" ] || [ ! -d "$CLUSTER_DIR" ]; then
        return 0
    fi
    if [ -f "$CLUSTER_DIR/data/postmaster.pid" ]; then
        _cluster_as_owner "$(_cluster_bindir)/pg_ctl" -D "$CLUSTER_DIR/data" \
            -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$CLUSTER_DIR"
    CLUSTER_DIR=""
}
