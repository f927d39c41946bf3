# Sourced by the window benchmarks: the real client in a real window under a
# private Xvfb (-displayfd, so two runs never share a display), on a fresh
# player with a fixed seed. Sets work (a temporary folder, removed on exit),
# spid (the client) and DISPLAY; the client's log is "$work/log".
#
#   start_window_session path/to/scratch [extra scratch flags...]
start_window_session() {
  local bin=$1; shift
  work=$(mktemp -d)
  xpid= spid=
  trap stop_window_session EXIT
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
  SDL_AUDIODRIVER=dummy "$bin" --no-account --seed 1 --data-dir "$work/data" "$@" >"$work/log" 2>&1 &
  spid=$!
}

stop_window_session() {
  [ -n "$spid" ] && kill "$spid" 2>/dev/null && wait "$spid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
