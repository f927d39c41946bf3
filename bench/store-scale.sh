#!/usr/bin/env bash
# The tree store as the player count grows: for 1k, 10k and 100k players
# (each the whole player record and its code) on SQLite and PostgreSQL, the
# per-key durable write rate at 64 threads, a probe's p99 and max at 1,000
# writes/s beside that load, one record's read time and a new player's
# code claim (sign-up), then a raw overwrite of a 100k-key subtree. The
# store alone, no HTTP: bench/cloud-load.sh measures the server.
#
# Usage: bench/store-scale.sh [--players 1000,10000,100000] [--min-time S]
# Prints a markdown table; raw Google Benchmark JSON is kept in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
counts=1000,10000,100000 min_time=2
while [ $# -gt 0 ]; do
  case $1 in
    --players) counts=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    *) echo "usage: $0 [--players 1000,10000,100000] [--min-time S]" >&2; exit 2 ;;
  esac
done

build=${STORE_BENCH_BUILD:-$root/build/store-bench}
if [ -z "${STORE_BENCH_PREBUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSCRATCH_TESTS=OFF >/dev/null
  cmake --build "$build" -j 3 --target bench_TreeStoreBench >/dev/null
fi
bench=$build/bench/bench_TreeStoreBench

work=$(mktemp -d /tmp/store-scale.XXXXXX)
chmod 755 "$work"   # the PostgreSQL cluster below runs as its own user when we are root
cleanup() {
  [ -n "${TEST_PG_STOP+x}" ] && stop_test_postgres
  echo "store-scale: raw results in $work" >&2
}
trap cleanup EXIT
if [ -z "${SCRATCH_TEST_PG:-}" ]; then
  source "$root/scripts/lib/postgres.sh"
  start_test_postgres "$work/pg"
fi
export SCRATCH_TEST_PG

cases='SetValue/.*threads:64$|ReadPlayerRecord/.*threads:1$|ProbeUnderLoad|ClaimCode/.*threads:1$'
IFS=, read -ra players <<<"$counts"
for n in "${players[@]}"; do
  echo "store-scale: $n players" >&2
  TREE_BENCH_PLAYERS=$n "$bench" --benchmark_filter="$cases" --benchmark_min_time="$min_time" \
      --benchmark_format=json --benchmark_out="$work/players-$n.json" --benchmark_out_format=json >/dev/null
done
echo "store-scale: raw subtree" >&2
"$bench" --benchmark_filter='RawSubtree/leaves:100000' \
    --benchmark_format=json --benchmark_out="$work/raw.json" --benchmark_out_format=json >/dev/null

python3 - "$work" "$counts" "$(nproc)" <<'PY'
import json, re, sys
work, counts, cpus = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
def find(benchmarks, engine, case):
    for b in benchmarks:
        if re.fullmatch(case, b["name"].split("/", 1)[1]) and b["name"].startswith(engine + "/"):
            return b
    return None
def ms(b):
    return b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
print(f"\nTree store by player count ({cpus} CPUs); writes are durable, per key\n")
print("| engine | players | writes/s at 64 threads | probe p99 / max ms at 1,000/s beside 64 threads | load writes/s meanwhile | read one record ms | sign-up code claim ms |")
print("|---|---:|---:|---:|---:|---:|---:|")
for engine in ["Sqlite", "Postgres"]:
    for n in counts:
        data = json.load(open(f"{work}/players-{n}.json"))["benchmarks"]
        w, p, r, c = (find(data, engine, x) for x in ["SetValue/.*threads:64", "ProbeUnderLoad/.*", "ReadPlayerRecord/.*threads:1", "ClaimCode/.*threads:1"])
        if w is None:
            continue
        print(f"| {engine} | {int(n):,} | {w['items_per_second']:,.0f} | {p['probe_p99_ms']:.2f} / {p['probe_max_ms']:.2f} | "
              f"{p['load_writes_per_s']:,.0f} | {ms(r):.3f} | {ms(c):.3f} |")
raw = json.load(open(f"{work}/raw.json"))["benchmarks"]
for engine in ["Sqlite", "Postgres"]:
    b = find(raw, engine, "RawSubtree/leaves:100000/.*")
    if b:
        print(f"\n- {engine}: a raw overwrite of a 100,000-key subtree takes {ms(b):,.0f} ms (goal < 1,000 ms)", end="")
print()
PY
