#!/usr/bin/env bash
# velmora_trsp.memory_cache in one backend: the benchmark grid of the given
# side, ordered and shuffled, corner to corner with its restrictions.  Each
# round, on one connection: a call with the cache off, then with the cache
# on one call that fills it and one timed call (the warm one).  Prints the
# times (psql's \timing, ms) and the backend's VmRSS and RssAnon before the
# first call, after the uncached calls, idle with the cache full, and after
# the cache is set to 0.  Needs the helpers of ./scripts/bench built
# (build/bench-server) and the module installed (PG_CONFIG honoured).
#
#   benchmarks/server/memory_cache.sh SIDE CACHE [ROUNDS]   e.g. 707 128MB 5
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/scripts/lib/cluster.sh"
side="$1"; cache="$2"; rounds="${3:-5}"
exp=$root/build/bench-server/grid_network_export
cluster_start -c shared_buffers=1GB -c max_parallel_workers_per_gather=0 -c jit=off
trap cluster_stop EXIT
d=$CLUSTER_DIR/data_csv; mkdir -p $d; chmod 777 $d
for v in ord shuf; do
  extra=""; [ $v = shuf ] && extra="--shuffle"
  "$exp" --side=$side --seed=1 $extra $d/e_$v.csv $d/r_$v.csv > $d/sum_$v.txt
  cluster_psql -q <<SQL
CREATE TABLE e_$v (id int4, source int4, target int4, cost float8, reverse_cost float8);
CREATE TABLE r_$v (target_id int4, via_path text, to_cost float8);
\copy e_$v FROM '$d/e_$v.csv' (FORMAT csv, HEADER)
\copy r_$v FROM '$d/r_$v.csv' (FORMAT csv, HEADER)
VACUUM (FREEZE, ANALYZE) e_$v; VACUUM (FREEZE, ANALYZE) r_$v;
SQL
  rm -f $d/e_$v.csv $d/r_$v.csv
done
cluster_psql -qc "CREATE EXTENSION velmora_trsp"
read s_ord e_ord < <(sed -E 's/.*start vertex ([0-9]+), end vertex ([0-9]+).*/\1 \2/' $d/sum_ord.txt)
read s_shuf e_shuf < <(sed -E 's/.*start vertex ([0-9]+), end vertex ([0-9]+).*/\1 \2/' $d/sum_shuf.txt)
call() { echo "SELECT count(*) FROM turn_restrict_shortest_path_vertex('SELECT * FROM e_$1', $2, $3, true, true, 'SELECT * FROM r_$1');"; }
{
  echo '\timing on'
  echo "SELECT 'pid', pg_backend_pid();"
  echo "SET velmora_trsp.max_memory = '-1';"
  echo "SET velmora_trsp.memory_cache = 0;"
  echo "SELECT count(*) FROM e_ord; SELECT count(*) FROM e_shuf; SELECT count(*) FROM r_ord; SELECT count(*) FROM r_shuf;"
  echo "\\! grep -E 'VmRSS|RssAnon' /proc/\$(cat $d/pid)/status"
  call ord $s_ord $e_ord; call shuf $s_shuf $e_shuf
  echo "\\! grep -E 'VmRSS|RssAnon' /proc/\$(cat $d/pid)/status"
  for ((r=1; r<=rounds; r++)); do
    for v in ord shuf; do
      if [ $v = ord ]; then s=$s_ord; e=$e_ord; else s=$s_shuf; e=$e_shuf; fi
      echo "SET velmora_trsp.memory_cache = 0;"; echo "SELECT 'T off $v';"; call $v $s $e
      echo "SET velmora_trsp.memory_cache = '$cache';"; call $v $s $e; echo "SELECT 'T on $v';"; call $v $s $e
    done
  done
  echo "SELECT 'rss_on', pg_sleep(0.2);"
  echo "\\! grep -E 'VmRSS|RssAnon' /proc/\$(cat $d/pid)/status"
  echo "SET velmora_trsp.memory_cache = 0;"
  echo "\\! grep -E 'VmRSS|RssAnon' /proc/\$(cat $d/pid)/status"
} > $d/script.sql
# pid file for the \! lines
cluster_psql -At -c "SELECT 1" >/dev/null
cluster_psql -At -f <(echo "SELECT pg_backend_pid() \\g $d/pid"; cat $d/script.sql) 2>&1 | tee $d/out.txt | grep -E "^T |^Time|VmRSS|RssAnon|pid" | awk '
  /^T /{tag=$0; skip=1; next} /^Time/{ if (tag!="") { if (skip) {skip=0; next}; print tag, $2; tag="" } next } {print}'
