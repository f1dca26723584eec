# Sourced after cluster.sh: a hot standby of the throwaway cluster, made
# with pg_basebackup -R into the cluster's directory and streaming from
# the primary over the Unix socket there (nothing listens on TCP).
#
#   replica_start [-c name=value ...]   base backup + start; extra settings
#   replica_psql [psql args...]         psql against the standby
#   replica_wait_replay [seconds]       wait until the standby has replayed
#                                       all that the primary has written
#   replica_stop                        stop it (also run on exit)
#
# After replica_start, STANDBY_PORT and STANDBY_LOG are set; the standby
# uses the primary's socket directory.  On exit the standby is stopped
# before the primary; a script that sets its own EXIT trap must call
# replica_stop and then cluster_stop from it.

STANDBY_DIR=""

replica_start() {
    local bindir
    bindir="$(_cluster_bindir)"
    STANDBY_DIR="$CLUSTER_DIR/standby"
    STANDBY_LOG="$CLUSTER_DIR/standby.log"
    STANDBY_PORT=$((PGPORT + 1))
    trap 'replica_stop; cluster_stop' EXIT

    # Replication connections over the socket, as initdb -A trust allows
    # them; said here so that the standby does not rely on the default.
    if ! grep -qE '^local[[:space:]]+replication[[:space:]]+all[[:space:]]+trust' \
            "$CLUSTER_DIR/data/pg_hba.conf"; then
        echo "local replication all trust" >>"$CLUSTER_DIR/data/pg_hba.conf"
        cluster_psql -c "SELECT pg_reload_conf()" >/dev/null
    fi
    _cluster_as_owner "$bindir/pg_basebackup" -h "$PGHOST" -p "$PGPORT" -U "$PGUSER" \
        -D "$STANDBY_DIR" -R -X stream -c fast >"$CLUSTER_DIR/basebackup.log" 2>&1 || {
        cat "$CLUSTER_DIR/basebackup.log" >&2
        return 1
    }
    _cluster_as_owner "$bindir/pg_ctl" -D "$STANDBY_DIR" -l "$STANDBY_LOG" -w \
        -o "-c listen_addresses='' -k $CLUSTER_DIR -p $STANDBY_PORT -c fsync=off $*" \
        start >/dev/null || {
        cat "$STANDBY_LOG" >&2
        return 1
    }
    export STANDBY_PORT STANDBY_LOG
}

replica_psql() {
    PGPORT="$STANDBY_PORT" cluster_psql "$@"
}

replica_wait_replay() {
    local seconds="${1:-60}" lsn i
    lsn="$(cluster_psql -At -c "SELECT pg_current_wal_lsn()")"
    for ((i = 0; i < seconds * 10; i++)); do
        if [ "$(replica_psql -At -c "SELECT pg_last_wal_replay_lsn() >= '$lsn'::pg_lsn")" = t ]; then
            return 0
        fi
        sleep 0.1
    done
    echo "the standby has not replayed up to $lsn within $seconds s" >&2
    return 1
}

replica_stop() {
    if [ -n "$STANDBY_DIR" ] && [ -f "$STANDBY_DIR/postmaster.pid" ]; then
        _cluster_as_owner "$(_cluster_bindir)/pg_ctl" -D "$STANDBY_DIR" \
            -m fast -w stop >/dev/null 2>&1 || true
    fi
    STANDBY_DIR=""
}
