#!/usr/bin/env bash
# Load benchmark of the cloud on loopback: scratch-cloud on SQLite and on
# PostgreSQL beside json-server (npm, NODE_ENV=production), the same
# per-key writes for each. Every server is SIGKILLed after its run and
# restarted, and only the writes found afterwards count as durable.
#
# Usage: bench/cloud-load.sh [--seconds S] [--rate R] [--clients 1,16,64] [--threads T]
# (--threads: the load client's epoll threads, 4 unless given)
# Prints a markdown table; raw Google Benchmark JSON is kept in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=5 rate=1000 clients=1,16,64 threads=
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--rate R] [--clients 1,16,64] [--threads T]" >&2; exit 2 ;;
  esac
done

build=${CLOUD_BENCH_BUILD:-$root/build/cloud-bench}
if [ -z "${CLOUD_BENCH_PREBUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSCRATCH_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target scratch-cloud bench_CloudLoad >/dev/null
fi
cloud=$build/apps/scratch-cloud
load=$build/bench/bench_CloudLoad

work=$(mktemp -d /tmp/cloud-bench.XXXXXX)
chmod 755 "$work"   # the PostgreSQL cluster below runs as its own user when we are root
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ -n "${TEST_PG_STOP+x}" ] && stop_test_postgres
  echo "cloud-bench: raw results in $work" >&2
}
trap cleanup EXIT
head -c 32 /dev/urandom | base64 > "$work/secret"
chmod 600 "$work/secret"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start_cloud NAME DB: starts scratch-cloud, sets $port and $server_pid.
start_cloud() {
  local out=$work/$1.out
  "$cloud" serve --db "$2" --listen 127.0.0.1:0 --secret-file "$work/secret" --log-level warn --anonymous-burst 1000 \
      >"$out" 2>>"$work/$1.log" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 1 300); do
    grep -q "listening on" "$out" 2>/dev/null && break
    sleep 0.05
  done
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] || { echo "cloud-bench: $1 did not start" >&2; cat "$work/$1.log" >&2; exit 1; }
}

# start_json_server: the same records for json-server; sets $port and $server_pid.
jsdir=$build/json-server
start_json_server() {
  port=$(free_port)
  (cd "$work" && NODE_ENV=production node "$jsdir/node_modules/json-server/lib/cli/bin.js" \
      --host 127.0.0.1 --port "$port" --quiet db.json >>"$work/json-server.log" 2>&1) &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 1 300); do
    curl -sf "http://127.0.0.1:$port/users/1" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "cloud-bench: json-server did not start" >&2; cat "$work/json-server.log" >&2; exit 1
}

kill_server() {
  # The json-server child is node under a subshell: kill the whole group of its pid's children too.
  pkill -9 -P "$server_pid" 2>/dev/null || true
  kill -9 "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}

# run_target NAME KIND START...: load, SIGKILL, restart, verify.
run_target() {
  local name=$1 kind=$2; shift 2
  "$@"
  echo "cloud-bench: $name on port $port" >&2
  "$load" --kind "$kind" --url "http://127.0.0.1:$port" --ledger "$work/$name.ledger" \
      --seconds "$seconds" --rate "$rate" --clients "$clients" ${threads:+--threads "$threads"} \
      --benchmark_format=json --benchmark_out="$work/$name.json" --benchmark_out_format=json >/dev/null
  kill_server
  "$@"
  "$load" --verify --kind "$kind" --url "http://127.0.0.1:$port" --ledger "$work/$name.ledger" >"$work/$name.verify"
  kill_server
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
run_target scratch-sqlite scratch start_cloud scratch-sqlite "sqlite:$work/cloud.db"

source "$root/scripts/lib/postgres.sh"
start_test_postgres "$work/pg"
if [ -n "${SCRATCH_TEST_PG:-}" ]; then
  run_target scratch-postgres scratch start_cloud scratch-postgres "$SCRATCH_TEST_PG"
fi

if [ ! -f "$jsdir/node_modules/json-server/package.json" ]; then
  mkdir -p "$jsdir"
  (cd "$jsdir" && NODE_ENV=production npm install --no-audit --no-fund --silent json-server@0.17.4 >/dev/null)
fi
python3 - "$work/db.json" <<'PY'
import json, sys
keys = ["coins", "gems", "level", "name", "avatar-image", "avatar-border", "country-id", "user-id",
        "biggest-win", "cards-played", "jackpots", "wins"]
json.dump({"users": [dict({"id": i}, **{k: 0 for k in keys}) for i in range(1, 65)]}, open(sys.argv[1], "w"))
PY
run_target json-server json-server start_json_server

load_end=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$work" "$seconds" "$rate" "$load_start" "$load_end" "$(nproc)" <<'PY'
import json, os, sys
work, seconds, rate, load_start, load_end, cpus = sys.argv[1:7]
targets = [t for t in ["scratch-sqlite", "scratch-postgres", "json-server"] if os.path.exists(f"{work}/{t}.json")]
rows, durable, fixed_p99 = [], {}, {}
for t in targets:
    verify = json.load(open(f"{work}/{t}.verify"))
    share = verify["durable"] / verify["acked"] if verify["acked"] else 0
    for b in json.load(open(f"{work}/{t}.json"))["benchmarks"]:
        case = b["name"].split("/")[1]
        rows.append((t, case, b["writes_per_s"], b["writes_per_s"] * share, b["p50_ms"], b["p99_ms"], b["errors"]))
        if case.startswith("clients:"):
            durable[t] = max(durable.get(t, 0), b["writes_per_s"] * share)
        else:
            fixed_p99[t] = b["p99_ms"]
    rows.append((t, "after SIGKILL + restart", None, None, None, None, None, verify))
print(f"\nCloud load on loopback, {seconds} s per case, per-key writes of int32 values, one record per client")
print(f"(machine: {cpus} CPUs, load average {load_start} at the start, {load_end} at the end)\n")
print("| server | case | writes/s | durable writes/s | p50 ms | p99 ms | errors |")
print("|---|---|---:|---:|---:|---:|---:|")
for r in rows:
    if r[2] is None:
        v = r[7]
        print(f"| {r[0]} | {r[1]} | | | | | {v['acked']} acknowledged, {v['lost']} lost |")
    else:
        print(f"| {r[0]} | {r[1]} | {r[2]:,.0f} | {r[3]:,.0f} | {r[4]:.2f} | {r[5]:.2f} | {r[6]:.0f} |")
print()
base = durable.get("json-server", 0)
for t in targets:
    if t == "json-server":
        continue
    ratio = f" = {durable[t] / base:.1f}x json-server ({base:,.0f}; goal 50x)" if base else ""
    print(f"- {t}: best durable writes/s {durable[t]:,.0f}{ratio}; goal 10,000: {'met' if durable[t] >= 10000 else 'not met'}; "
          f"p99 at {rate} writes/s {fixed_p99.get(t, 0):.2f} ms, goal < 5 ms: {'met' if fixed_p99.get(t, 99) < 5 else 'not met'}")
PY
