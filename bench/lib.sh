# shellcheck shell=bash
# Shared by the bench/ scripts: the service on a throwaway PostgreSQL and
# s3rver, and wrk runs reduced to their figures. Source after scripts/lib.sh.

# bench_service MAX_IDLE MAX_OPEN: builds if needed, starts PostgreSQL with the
# schema, s3rver and build/pos-server (logs to /dev/null) on free ports and
# waits for /health. Sets TMP, PG_PORT, APP_PORT, APP_PW, SECRET and APP_PID.
bench_service() {
  local idle=$1 open=$2
  ensure_packages "${BENCH_PACKAGES[@]}"
  setup_all
  make_temp_dir TMP pos-bench
  free_port PG_PORT
  free_port S3_PORT
  free_port APP_PORT
  SECRET="bench-secret-$(random_secret)"

  pg_throwaway "$TMP/pg" "$PG_PORT"
  APP_PW="$(random_secret)"
  pg_ensure_app_db "$TMP/pg" "$PG_PORT" pos "$APP_PW" pos "$REPO_ROOT/db/schema.sql"
  s3_start "$TMP/s3" "$S3_PORT" pos-assets "$TMP/s3rver.log"

  # No ENV_MODE means "development": infra/development.yaml under the working dir.
  mkdir -p "$TMP/app/infra"
  cat >"$TMP/app/infra/development.yaml" <<YAML
server:
  port: "$APP_PORT"
postgresql:
  host: 127.0.0.1
  port: "$PG_PORT"
  db: pos
  driver: postgres
  username: pos
  password: $APP_PW
  ssl-mode: disable
  debug: false
  max-idle-connections-in-second: $idle
  max-open-connections-in-second: $open
  connection-max-life-time-in-second: 3600
jwt:
  token:
    expires-ttl: 24
    secret: $SECRET
log:
  log_format: text
  log_level: info
s3:
  access_key_id: S3RVER
  access_key_secret: S3RVER
  endpoint: http://127.0.0.1:$S3_PORT
  bucket_name: pos-assets
  photo_folder: public
  log_level: info
  host_url: http://127.0.0.1:$S3_PORT/
YAML
  (cd "$TMP/app" && exec env -u ENV_MODE "$BUILD_DIR/pos-server") >/dev/null 2>&1 </dev/null &
  APP_PID=$!
  on_exit stop_pid "$APP_PID"
  wait_http "http://127.0.0.1:$APP_PORT/health" "$APP_PID" 30 || die "pos-server did not answer /health"
}

# app_psql ARGS...: psql as the service's own role on the bench database.
app_psql() { PGPASSWORD="$APP_PW" "$PG_BIN/psql" -X -q -At -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PG_PORT" -U pos -d pos "$@"; }

# wrk_figures WRK_OUTPUT: sets RPS (requests/s) and P99_MS (needs --latency)
# from a wrk report; fails on non-2xx answers or a missing rate.
wrk_figures() {
  local out=$1
  grep -q 'Non-2xx' <<<"$out" && die "some answers were not 2xx"
  RPS="$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")"
  [[ -n $RPS ]] || die "no Requests/sec in wrk output"
  P99_MS="$(awk '$1 == "99%" {
      v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
      printf "%.2f", (u == "us" ? v / 1000 : u == "s" ? v * 1000 : u == "m" ? v * 60000 : v) }' <<<"$out")"
}
