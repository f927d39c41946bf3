#!/usr/bin/env bash
# Durable writes/s of the cloud as a cluster on loopback (scripts/cluster:
# PostgreSQL primary with a synchronous standby, copies, HAProxy): 64
# closed-loop clients through HAProxy with 1, 2 and 4 copies, beside the
# same clients straight to one copy. Each run's writes are read back
# afterwards, and only those found count.
#
# Usage: bench/cluster-load.sh [--seconds S] [--clients N] [--copies 1,2,4] [--threads T] [--copy-args "ARGS"]
# (--threads: the load client's epoll threads; --copy-args: more arguments of every copy, e.g. "--loops 2")
# Prints a markdown table; the raw Google Benchmark JSON is kept in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=5 clients=64 copies=1,2,4 threads=4 copy_args=
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --copy-args) copy_args=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--clients N] [--copies 1,2,4] [--threads T] [--copy-args ARGS]" >&2; exit 2 ;;
  esac
done

build=${CLOUD_BENCH_BUILD:-$root/build/cloud-bench}
if [ -z "${CLOUD_BENCH_PREBUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSCRATCH_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target scratch-cloud bench_CloudLoad >/dev/null
fi
load=$build/bench/bench_CloudLoad

work=$(mktemp -d /tmp/cluster-bench.XXXXXX)
chmod 755 "$work"   # PostgreSQL runs as its own user when we are root
conf=$work/cluster.conf
cleanup() {
  [ -f "$conf" ] && "$root/scripts/cluster" --conf "$conf" stop >/dev/null 2>&1 || true
  echo "cluster-bench: raw results in $work" >&2
}
trap cleanup EXIT

free_base() {  # a free run of 8 loopback ports
  python3 - <<'PY'
import random, socket
for _ in range(200):
    base = random.randint(20000, 50000)
    socks = []
    try:
        for p in range(base, base + 8):
            s = socket.socket(); s.bind(("127.0.0.1", p)); socks.append(s)
        print(base); break
    except OSError:
        pass
    finally:
        for s in socks: s.close()
PY
}

# run NAME COPIES TARGET(balancer|copy): a fresh cluster, the load, the read-back.
run() {
  local name=$1 n=$2 target=$3 base url
  base=$(free_base)
  rm -rf "$work/c"
  cat > "$conf" <<EOF
CLUSTER_DIR=$work/c
SCRATCH_CLOUD=$build/apps/scratch-cloud
PG_PRIMARY=127.0.0.1:$base
PG_STANDBY=127.0.0.1:$((base + 1))
PG_LISTEN=127.0.0.1
PG_CLIENTS=127.0.0.1/32
PG_DATABASE=scratch
PG_USER=scratch
PG_REPLICATION_USER=replicator
PG_PASSWORD_FILE=$work/pg-password
PG_REPLICATION_PASSWORD_FILE=$work/pg-replication-password
SECRET_FILE=$work/token-secret
GAMESERVICES_KEY_FILE=
COPIES=$n
COPY_HOST=127.0.0.1
COPY_FIRST_PORT=$((base + 3))
COPY_ADDRESSES=
COPY_ARGS="--log-level warn --anonymous-burst 100000 $copy_args"
TRUSTED_PROXY=127.0.0.1
BALANCER_LISTEN=127.0.0.1:$((base + 2))
BALANCER_STATS=
BALANCER_MAXCONN_PER_COPY=200
FAILOVER_POLL_SECONDS=0.25
FAILOVER_AFTER_FAILED_POLLS=4
EOF
  "$root/scripts/cluster" --conf "$conf" start 2>>"$work/cluster.log"
  if [ "$target" = balancer ]; then url=http://127.0.0.1:$((base + 2)); else url=http://127.0.0.1:$((base + 3)); fi
  echo "cluster-bench: $name ($url)" >&2
  commits() { "$root/scripts/cluster" --conf "$conf" status | sed -n 's/^postgres primary.*writable, \([0-9]*\) commits$/\1/p'; }
  local before; before=$(commits)
  "$load" --kind scratch --url "$url" --ledger "$work/$name.ledger" --seconds "$seconds" --rate 0 \
      --clients "$clients" --threads "$threads" \
      --benchmark_format=json --benchmark_out="$work/$name.json" --benchmark_out_format=json >/dev/null
  echo $(( $(commits) - before )) > "$work/$name.commits"   # the sign-ins' commits included
  "$load" --verify --kind scratch --url "$url" --ledger "$work/$name.ledger" >"$work/$name.verify"
  "$root/scripts/cluster" --conf "$conf" stop 2>>"$work/cluster.log"
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
run "1 copy, no HAProxy" 1 copy
names=("1 copy, no HAProxy")
for n in ${copies//,/ }; do
  label="$n copies, HAProxy"; [ "$n" = 1 ] && label="1 copy, HAProxy"
  run "$label" "$n" balancer
  names+=("$label")
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$work" "$seconds" "$clients" "$load_start" "$load_end" "$(nproc)" "${names[@]}" <<'PY'
import json, sys
work, seconds, clients, load_start, load_end, cpus = sys.argv[1:7]
print(f"\nCluster load on loopback: {clients} clients, {seconds} s, per-key int32 writes; PostgreSQL primary")
print(f"with a synchronous standby (machine: {cpus} CPUs, load average {load_start} at the start, {load_end} at the end)\n")
print("| setup | writes/s | durable writes/s | p50 ms | p99 ms | errors | writes per commit | read back |")
print("|---|---:|---:|---:|---:|---:|---:|---|")
for name in sys.argv[7:]:
    verify = json.load(open(f"{work}/{name}.verify"))
    share = verify["durable"] / verify["acked"] if verify["acked"] else 0
    commits = int(open(f"{work}/{name}.commits").read())
    per_commit = f"{verify['acked'] / commits:.1f}" if commits > 0 else "?"
    for b in json.load(open(f"{work}/{name}.json"))["benchmarks"]:
        print(f"| {name} | {b['writes_per_s']:,.0f} | {b['writes_per_s'] * share:,.0f} | {b['p50_ms']:.2f} | "
              f"{b['p99_ms']:.2f} | {b['errors']:.0f} | {per_commit} | {verify['acked']} acknowledged, {verify['lost']} lost |")
PY
