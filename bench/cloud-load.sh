#!/usr/bin/env bash
# Load benchmark of the cloud on loopback: scratch-cloud on SQLite and on
# PostgreSQL beside json-server (npm, NODE_ENV=production; skipped when npm
# is missing), the same per-key writes for each, on the same data: every
# server holds --players players (1,000 unless given), each with the whole
# new-player record (assets/cloud/new-user-setup.json). Beside each
# closed-loop case of scratch-cloud a probe writes at --probe-rate on 16
# connections of its own, so the tail a player feels under the load is
# measured apart from the load's.
# Every server is SIGKILLed after its run and restarted, and only the
# writes found afterwards count as durable.
#
# Usage: bench/cloud-load.sh [--seconds S] [--rate R] [--probe-rate R] [--clients 1,16,64] [--threads T] [--players N]
# (--threads: the load client's epoll threads, 4 unless given)
# Prints a markdown table; raw Google Benchmark JSON is kept in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=5 rate=1000 probe_rate=1000 clients=1,16,64 threads= players=1000
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --probe-rate) probe_rate=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--rate R] [--probe-rate R] [--clients 1,16,64] [--threads T] [--players N]" >&2; exit 2 ;;
  esac
done

build=$(realpath -m "${CLOUD_BENCH_BUILD:-$root/build/cloud-bench}")   # absolute: the runs work in their own folder
if [ -z "${CLOUD_BENCH_PREBUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSCRATCH_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target scratch-cloud bench_CloudLoad >/dev/null
fi
cloud=$build/apps/scratch-cloud
load=$build/bench/bench_CloudLoad
record=$root/assets/cloud/new-user-setup.json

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
  "$cloud" serve --db "$2" --listen 127.0.0.1:0 --secret-file "$work/secret" --log-level warn --anonymous-burst $((players + 100)) \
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
  # json-server answers a few hundred writes/s at best: a probe of 1,000/s
  # beside its load would take the load's place, so it runs without one.
  local probe=$probe_rate
  [ "$kind" = json-server ] && probe=0
  "$load" --kind "$kind" --url "http://127.0.0.1:$port" --ledger "$work/$name.ledger" \
      --players "$players" --record "$record" --probe-rate "$probe" \
      --seconds "$seconds" --rate "$rate" --clients "$clients" ${threads:+--threads "$threads"} \
      --benchmark_format=json --benchmark_out="$work/$name.json" --benchmark_out_format=json >/dev/null
  kill_server
  "$@"
  "$load" --verify --kind "$kind" --url "http://127.0.0.1:$port" --ledger "$work/$name.ledger" --record "$record" \
      >"$work/$name.verify"
  kill_server
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
run_target scratch-sqlite scratch start_cloud scratch-sqlite "sqlite:$work/cloud.db"

source "$root/scripts/lib/postgres.sh"
start_test_postgres "$work/pg"
if [ -n "${SCRATCH_TEST_PG:-}" ]; then
  run_target scratch-postgres scratch start_cloud scratch-postgres "$SCRATCH_TEST_PG"
fi

if [ ! -f "$jsdir/node_modules/json-server/package.json" ] && command -v npm >/dev/null; then
  mkdir -p "$jsdir"
  (cd "$jsdir" && NODE_ENV=production npm install --no-audit --no-fund --silent json-server@0.17.4 >/dev/null)
fi
if [ -f "$jsdir/node_modules/json-server/package.json" ]; then
  # The same players as the cloud's: each user the whole new-player record,
  # its public half at the top (where the load writes) and its private half beside.
  python3 - "$work/db.json" "$record" "$players" <<'PY'
import json, sys
record = json.load(open(sys.argv[2]))
users = [dict({"id": i}, **record["user-public"], **{"user-private": record["user-private"]})
         for i in range(1, int(sys.argv[3]) + 1)]
json.dump({"users": users}, open(sys.argv[1], "w"))
PY
  run_target json-server json-server start_json_server
else
  echo "cloud-bench: npm is missing, so json-server is not measured" >&2
fi

load_end=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$work" "$seconds" "$rate" "$load_start" "$load_end" "$(nproc)" "$players" "$probe_rate" <<'PY'
import json, os, sys
work, seconds, rate, load_start, load_end, cpus, players, probe_rate = sys.argv[1:9]
targets = [t for t in ["scratch-sqlite", "scratch-postgres", "json-server"] if os.path.exists(f"{work}/{t}.json")]
rows, durable, probe = [], {}, {}
for t in targets:
    verify = json.load(open(f"{work}/{t}.verify"))
    share = verify["durable"] / verify["acked"] if verify["acked"] else 0
    for b in json.load(open(f"{work}/{t}.json"))["benchmarks"]:
        case = b["name"].split("/")[1]
        felt = [b.get(k) for k in ("probe_p50_ms", "probe_p99_ms", "probe_max_ms")]
        rows.append((t, case, b["writes_per_s"], b["writes_per_s"] * share, b["p50_ms"], b["p99_ms"], b.get("max_ms", 0),
                     felt, b["errors"]))
        if case.startswith("clients:"):
            durable.setdefault(t, {})[case] = b["writes_per_s"] * share
            if felt[1] is not None:
                probe.setdefault(t, {})[case] = felt[1]
    rows.append((t, "after SIGKILL + restart", None, None, None, None, None, None, None, verify))
print(f"\nCloud load on loopback, {seconds} s per case, per-key writes of int32 values, one record per client;")
print(f"{players} players each holding the whole new-player record on every server; the probe writes {probe_rate}/s on 16 connections of its own (not beside json-server)")
print(f"(machine: {cpus} CPUs, load average {load_start} at the start, {load_end} at the end)\n")
print("| server | case | writes/s | durable writes/s | p50 ms | p99 ms | max ms | probe p50 / p99 / max ms | errors |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
for r in rows:
    if r[2] is None:
        v = r[9]
        print(f"| {r[0]} | {r[1]} | | | | | | | {v['acked']} acknowledged, {v['lost']} lost |")
    else:
        felt = " / ".join(f"{x:.2f}" for x in r[7]) if r[7][0] is not None else ""
        print(f"| {r[0]} | {r[1]} | {r[2]:,.0f} | {r[3]:,.0f} | {r[4]:.2f} | {r[5]:.2f} | {r[6]:.2f} | {felt} | {r[8]:.0f} |")
print()
base = durable.get("json-server", {})
for t in targets:
    if t == "json-server":
        continue
    parts = []
    for case, value in durable[t].items():
        ratio = f" = {value / base[case]:.0f}x json-server" if base.get(case) else ""
        parts.append(f"{case} {value:,.0f}{ratio}")
    best64 = durable[t].get("clients:64", 0)
    p99 = probe.get(t, {}).get("clients:64")
    print(f"- {t}: durable writes/s {'; '.join(parts)}; goal 30,000 at 64 clients: {'met' if best64 >= 30000 else 'not met'}"
          + (f"; probe p99 beside 64 clients {p99:.2f} ms, goal < 5 ms: {'met' if p99 < 5 else 'not met'}" if p99 is not None else ""))
PY
