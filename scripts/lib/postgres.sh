# start_test_postgres DIR: a private PostgreSQL cluster on a Unix socket in DIR.
# Exports SCRATCH_TEST_PG (a libpq connection string) for the tests.
start_test_postgres() {
  local dir=$1 bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bindir" ]; then
    echo "test: PostgreSQL is not installed; PostgreSQL tests will be skipped" >&2
    return 0
  fi
  rm -rf "$dir"; mkdir -p "$dir"
  local runas=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$dir" 2>/dev/null || true
    runas=(runuser -u postgres --)
  fi
  "${runas[@]}" "$bindir/initdb" -D "$dir/data" -A trust -U scratch >/dev/null
  "${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
      -o "-k $dir -c listen_addresses='' -c fsync=on" start >/dev/null
  "${runas[@]}" "$bindir/createdb" -h "$dir" -U scratch scratch_test
  export SCRATCH_TEST_PG="host=$dir user=scratch dbname=scratch_test"
  TEST_PG_STOP=("${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast stop)
}

stop_test_postgres() {
  [ -n "${TEST_PG_STOP+x}" ] && "${TEST_PG_STOP[@]}" >/dev/null 2>&1 || true
}
