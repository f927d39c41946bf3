# start_test_postgres DIR: a private PostgreSQL cluster in DIR, reachable only
# through a Unix socket (no TCP port to collide with anything).
# Exports SCRATCH_TEST_PG (a libpq connection string) for the tests.
start_test_postgres() {
  local dir=$1 bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bindir" ]; then
    echo "test: PostgreSQL is not installed; PostgreSQL tests will be skipped" >&2
    return 0
  fi
  local runas=()
  if [ "$(id -u)" -eq 0 ]; then
    runas=(runuser -u postgres --)  # initdb refuses to run as root
  fi
  # A cluster left running by an interrupted run would keep its files open.
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"; mkdir -p "$dir"
  # A Unix socket path is limited to about 100 bytes; a deep build folder
  # gets its socket in a short temporary folder instead.
  local sockdir=$dir
  if [ ${#dir} -gt 80 ]; then
    sockdir=$(mktemp -d "${TMPDIR:-/tmp}/scratch-pg.XXXXXX")
    TEST_PG_SOCKDIR=$sockdir
  fi
  [ ${#runas[@]} -eq 0 ] || chown postgres "$dir" "$sockdir"
  if ! "${runas[@]}" "$bindir/initdb" -D "$dir/data" -A trust -U scratch >"$dir/initdb.log" 2>&1; then
    echo "test: initdb failed (see $dir/initdb.log); PostgreSQL tests will be skipped" >&2
    return 0
  fi
  # Commits stay durable (fsync, synchronous_commit and full_page_writes
  # on): the store tests check durable commits. Parallel ctest runs open
  # many connections at once. A fresh cluster has no old WAL files to
  # recycle, so it creates one every 16 MB of WAL, and zero-filling it
  # (16 MB written and flushed while every commit waits) stalled all
  # writers for about 30 ms each time under load; without the zeroes a new
  # file is made at once, and each commit's flush still covers the blocks
  # it allocates.
  local options="-k $sockdir -c listen_addresses='' -c fsync=on -c synchronous_commit=on -c full_page_writes=on"
  options+=" -c wal_init_zero=off -c max_connections=400"
  if ! "${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o "$options" start >/dev/null; then
    echo "test: PostgreSQL did not start (see $dir/log); PostgreSQL tests will be skipped" >&2
    return 0
  fi
  TEST_PG_STOP=("${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast stop)
  "${runas[@]}" "$bindir/createdb" -h "$sockdir" -U scratch scratch_test
  export SCRATCH_TEST_PG="host=$sockdir user=scratch dbname=scratch_test"
}

stop_test_postgres() {
  [ -n "${TEST_PG_STOP+x}" ] && "${TEST_PG_STOP[@]}" >/dev/null 2>&1 || true
  [ -n "${TEST_PG_SOCKDIR:-}" ] && rm -rf "$TEST_PG_SOCKDIR" || true
}
