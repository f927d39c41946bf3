#!/usr/bin/env bash
# Memory of a window session: the real client in a real window under its own
# Xvfb, a fresh player dealt a card; its resident set (VmRSS) and peak
# (VmHWM) read from /proc after it has settled, then again after a stretch of
# auto-scratched cards (a press on the auto-scratch button), so growth over a
# session shows. Goal: at most 120 MB.
#
# Where it went: Mesa's llvmpipe (the only GL a machine without a graphics
# device has) maps LLVM, starts a thread per core and copies every texture:
# about 90 MB. With no /dev/dri render node the client draws with SDL's
# software renderer instead; SCRATCH_RENDERER=gl in front of this script
# measures the GL path.
#
# Usage: bench/window-memory.sh [path/to/scratch] [--idle S] [--play S] [-- extra scratch flags]
# (default: build/dev/apps/scratch, 40 s idle, then 60 s of auto-scratch)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/dev/apps/scratch
idle=40
play=60
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --idle) idle=$2; shift 2 ;;
    --play) play=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -*) echo "usage: $0 [scratch] [--idle S] [--play S] [-- flags]" >&2; exit 2 ;;
    *) bin=$1; shift ;;
  esac
done
command -v xdotool >/dev/null || { echo "$0: needs xdotool (scripts/setup installs it)" >&2; exit 2; }

source "$root/bench/window-session.sh"
start_window_session "$bin" "${extra[@]}"
kb() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$spid/status"; }
report() { printf '%-28s rss %6.1f MB   peak %6.1f MB\n' "$1" "$(echo "$(kb VmRSS) / 1024" | bc -l)" "$(echo "$(kb VmHWM) / 1024" | bc -l)"; }
sleep "$idle"
grep -m1 "render: window" "$work/log" || true
report "still game screen, ${idle} s:"
# the auto-scratch button: bottom left of the default 540 x 960 window
win=$(xdotool search --sync --pid "$spid" | head -1)
xdotool mousemove --window "$win" 130 880 click 1
sleep "$play"
report "after ${play} s of auto-scratch:"
echo "bets paid meanwhile: $(grep -c 'Result = ' "$work/log" || true) log lines (each card's bet and each match)"
