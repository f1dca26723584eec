# Sourced by the scripts: a throwaway PostgreSQL cluster in a temporary
# directory, reachable only through a Unix socket in that directory.
#
#   cluster_start [-c name=value ...]   initdb + start; extra server settings
#   cluster_psql [psql args...]         psql against it, stopping on errors
#   cluster_stop                        stop and remove (also run on exit)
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
