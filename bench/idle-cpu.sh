#!/usr/bin/env bash
# CPU of a still game screen: the real client in a real window under its own
# Xvfb, a fresh player dealt a card and left alone, its user+system time read
# from /proc over the measuring window. Goal: under 5 % of one core.
#
# Usage: bench/idle-cpu.sh [path/to/scratch] [--seconds S] [-- extra scratch flags]
# (default: build/dev/apps/scratch, 20 s, after 5 s to start and deal)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/dev/apps/scratch
seconds=20
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -*) echo "usage: $0 [scratch] [--seconds S] [-- flags]" >&2; exit 2 ;;
    *) bin=$1; shift ;;
  esac
done

source "$root/bench/window-session.sh"
start_window_session "$bin" "${extra[@]}"
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$spid/stat"; }
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
hz=$(getconf CLK_TCK)
grep -m1 "render: window" "$work/log" || true
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "still game screen: %.1f %% of one core over %d s\n", (b - a) * 100 / hz / s, s }'
