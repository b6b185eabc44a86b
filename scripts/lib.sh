# shellcheck shell=bash disable=SC2034
# Shared helpers for scripts/setup, scripts/run, scripts/test and bench/health.
# Source it from bash with `set -euo pipefail` already on.

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$REPO_ROOT/build"
PG_BIN=/usr/lib/postgresql/15/bin
S3RVER_JS="$REPO_ROOT/node_modules/s3rver/bin/s3rver.js"

BUILD_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev libpqxx-dev libpq-dev postgresql-15
  nlohmann-json3-dev libyaml-cpp-dev libspdlog-dev libfmt-dev libhowardhinnant-date-dev tzdata
  libcrypt-dev libjemalloc-dev libssl-dev libcurl4-openssl-dev libkainjow-mustache-dev googletest libgtest-dev
  nodejs npm curl jq iproute2
)
REPORT_PACKAGES=(wkhtmltopdf fonts-dejavu-core poppler-utils)
BENCH_PACKAGES=(wrk nginx)

log() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }
die() { log "error: $*"; exit 1; }
is_root() { [[ $(id -u) -eq 0 ]]; }

as_root() {
  if is_root; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root or sudo for: $*"
  fi
}

# --- cleanup on exit --------------------------------------------------------
# Each on_exit command runs once, newest first, whether the script succeeds,
# fails or is interrupted; the script keeps its own exit status.
_CLEANUPS=()
on_exit() { _CLEANUPS+=("$(printf '%q ' "$@")"); }
_run_cleanups() {
  local i
  for ((i = ${#_CLEANUPS[@]} - 1; i >= 0; i--)); do
    eval "${_CLEANUPS[i]}" || true
  done
  _CLEANUPS=()
}
trap _run_cleanups EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a long-lived command and waits for it, passing SIGINT/SIGTERM on to it.
# A plain foreground child would delay our traps until it exits by itself.
run_forwarding_signals() {
  "$@" &
  local pid=$! rc
  trap 'kill -INT '"$pid"' 2>/dev/null || true' INT
  trap 'kill -TERM '"$pid"' 2>/dev/null || true' TERM
  while :; do
    rc=0
    wait "$pid" || rc=$?
    kill -0 "$pid" 2>/dev/null || break
  done
  trap 'exit 130' INT
  trap 'exit 143' TERM
  return "$rc"
}

# --- packages, npm, build ---------------------------------------------------
_APT_UPDATED=
ensure_packages() {
  local p missing=()
  for p in "$@"; do
    # Keep whatever node/npm is already there (e.g. one not from Debian).
    if [[ $p == nodejs ]] && command -v node >/dev/null; then continue; fi
    if [[ $p == npm ]] && command -v npm >/dev/null; then continue; fi
    if [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) != installed ]]; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0
  if [[ " ${missing[*]} " == *" npm "* ]] && command -v node >/dev/null; then
    die "node is installed but npm is not; install the npm that belongs to this node"
  fi
  log "installing: ${missing[*]}"
  if [[ -z $_APT_UPDATED ]]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    _APT_UPDATED=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

ensure_node_modules() {
  local stamp="$REPO_ROOT/node_modules/.package-lock.json"
  if [[ -f $S3RVER_JS && -f $stamp && ! $REPO_ROOT/package-lock.json -nt $stamp ]]; then
    return 0
  fi
  log "npm ci"
  (cd "$REPO_ROOT" && npm ci --no-audit --no-fund --loglevel=error)
}

# build_release [TARGET]: the server alone unless told "all" (the tests too).
# Each compiler job takes up to about 1 GB; CMAKE_BUILD_PARALLEL_LEVEL (which
# cmake --build honours) lowers the job count from ninja's default of cores + 2.
# BUILD_CMAKE_ARGS adds configure options (scripts/test --sanitize).
BUILD_CMAKE_ARGS=()
build_release() {
  local target=${1:-pos-server}
  log "building $target (Release${BUILD_CMAKE_ARGS[*]:+ ${BUILD_CMAKE_ARGS[*]}}) in $BUILD_DIR"
  cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${BUILD_CMAKE_ARGS[@]}" >/dev/null
  cmake --build "$BUILD_DIR" --target "$target"
}

# setup_all [TARGET]: packages, npm tools and build_release TARGET.
setup_all() {
  ensure_packages "${BUILD_PACKAGES[@]}" "${REPORT_PACKAGES[@]}"
  ensure_node_modules
  build_release "$@"
}

# --- small utilities --------------------------------------------------------
random_secret() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'; }

# make_temp_dir VAR PREFIX: a world-traversable temp dir, removed on exit.
# postgres (when we are root) and nginx workers must reach files inside it.
make_temp_dir() {
  local d
  d="$(mktemp -d -t "$2.XXXXXX")"
  chmod 755 "$d"
  on_exit rm -rf "$d"
  printf -v "$1" '%s' "$d"
}

# free_port VAR: a loopback TCP port nobody listens on. Picked below the
# kernel's ephemeral range so outgoing connections cannot grab it meanwhile.
_PORTS_GIVEN=" "
free_port() {
  local p _
  for _ in $(seq 500); do
    p=$((20000 + RANDOM % 12000))
    [[ $_PORTS_GIVEN == *" $p "* ]] && continue
    if [[ -z $(ss -Htln "sport = :$p") ]]; then
      _PORTS_GIVEN+="$p "
      printf -v "$1" '%s' "$p"
      return 0
    fi
  done
  die "no free port found"
}

# wait_http URL PID [SECONDS]: until URL answers 2xx, failing early if PID dies.
wait_http() {
  local url=$1 pid=$2 tries=$((${3:-30} * 10))
  while ((tries-- > 0)); do
    kill -0 "$pid" 2>/dev/null || return 1
    curl -fsS -o /dev/null --max-time 1 "$url" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# stop_pid PID: TERM, then KILL after 10 s. Only for our own children.
stop_pid() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# yaml_get FILE SECTION KEY: value of a two-level `section:\n  key: value`
# entry, quotes removed. Enough for infra/*.yaml; not a YAML parser.
yaml_get() {
  awk -v sec="$2" -v key="$3" '
    /^[^[:space:]#][^:]*:/ { cur = $0; sub(/:.*/, "", cur); next }
    cur == sec && $0 ~ ("^[[:space:]]+" key ":") {
      v = $0
      sub(/^[^:]*:[[:space:]]*/, "", v)
      sub(/[[:space:]]+#.*$/, "", v)
      sub(/[[:space:]]+$/, "", v)
      if (v ~ /^".*"$/ || v ~ /^\047.*\047$/) v = substr(v, 2, length(v) - 2)
      print v
      exit
    }' "$1"
}

# --- PostgreSQL -------------------------------------------------------------
# A cluster "root" dir holds data/, server.log and superuser-password.
# PostgreSQL refuses to run as root, so as root the cluster belongs to the
# postgres system user; an ordinary user owns it directly.
pg_as_owner() {
  if is_root; then
    (cd / && exec runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

pg_make_root() {
  mkdir -p "$1"
  chmod 700 "$1"
  if is_root; then chown postgres:postgres "$1"; fi
}

# pg_init ROOT [CONF_LINE...]: initdb with superuser "postgres" and a random
# password; TCP on 127.0.0.1 only, scram everywhere, no unix socket (its path
# length limit would bite deep checkouts).
pg_init() {
  local root=$1 line
  shift
  pg_make_root "$root"
  (umask 077 && random_secret >"$root/superuser-password")
  if is_root; then chown postgres:postgres "$root/superuser-password"; fi
  pg_as_owner "$PG_BIN/initdb" -D "$root/data" -U postgres --pwfile="$root/superuser-password" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 ||
    { cat "$root/initdb.log" >&2; die "initdb failed in $root"; }
  {
    echo "listen_addresses = '127.0.0.1'"
    echo "unix_socket_directories = ''"
    for line in "$@"; do echo "$line"; done
  } >>"$root/data/postgresql.conf"
}

pg_running() { pg_as_owner "$PG_BIN/pg_ctl" -D "$1/data" status >/dev/null 2>&1; }

# pg_start ROOT PORT: in its own session, so a Ctrl-C meant for the service
# does not also shut the database down underneath it.
pg_start() {
  local root=$1 port=$2
  pg_as_owner setsid -w "$PG_BIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
    -o "-p $port" start >/dev/null ||
    { tail -n 20 "$root/server.log" >&2; die "PostgreSQL did not start (port $port)"; }
}

pg_stop() {
  pg_running "$1" || return 0
  pg_as_owner "$PG_BIN/pg_ctl" -D "$1/data" -m fast -w -t 60 stop >/dev/null
}

# pg_super ROOT PORT PSQL_ARGS...: psql as the cluster superuser over TCP.
pg_super() {
  local root=$1 port=$2
  shift 2
  PGPASSWORD="$(cat "$root/superuser-password")" "$PG_BIN/psql" -X -q -At -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p "$port" -U postgres -d postgres "$@"
}

# pg_ensure_app_db ROOT PORT ROLE PASSWORD DB SCHEMA_FILE
# The schema goes into a database only when we create it; if applying fails the
# database is dropped again, so "database exists" always means "schema applied".
pg_ensure_app_db() {
  local root=$1 port=$2 role=$3 pw=$4 db=$5 schema=$6 exists
  pg_super "$root" "$port" -v role="$role" -v pw="$pw" <<'SQL'
SELECT format('CREATE ROLE %I', :'role') WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', :'role', :'pw') \gexec
SQL
  exists="$(pg_super "$root" "$port" -v db="$db" <<<"SELECT 1 FROM pg_database WHERE datname = :'db'")"
  [[ -n $exists ]] && return 0
  [[ -f $schema ]] || die "schema file not found: $schema"
  log "creating database $db and applying $(basename "$schema")"
  pg_super "$root" "$port" -v db="$db" -v role="$role" <<<"SELECT format('CREATE DATABASE %I OWNER %I', :'db', :'role') \gexec"
  if ! PGPASSWORD="$pw" "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -1 \
    -h 127.0.0.1 -p "$port" -U "$role" -d "$db" -f "$schema" >/dev/null; then
    pg_super "$root" "$port" -v db="$db" <<<"SELECT format('DROP DATABASE %I', :'db') \gexec"
    die "applying $schema failed; database $db dropped again"
  fi
}

# pg_throwaway ROOT PORT [SETTING...]: a disposable cluster tuned for speed and
# for many parallel test binaries, each with its own connection pool.
pg_throwaway() {
  local root=$1 port=$2
  shift 2
  pg_init "$root" "max_connections = 1000" "fsync = off" "synchronous_commit = off" "full_page_writes = off" "$@"
  pg_start "$root" "$port"
  on_exit pg_stop "$root"
}

# --- s3rver -----------------------------------------------------------------
# s3_start DIR PORT BUCKET LOG: sets S3_PID. Own session for the same reason as
# PostgreSQL.
S3_PID=
s3_start() {
  local dir=$1 port=$2 bucket=$3 logfile=$4
  mkdir -p "$dir"
  setsid node "$S3RVER_JS" -d "$dir" -a 127.0.0.1 -p "$port" --no-vhost-buckets \
    --configure-bucket "$bucket" >"$logfile" 2>&1 </dev/null &
  S3_PID=$!
  on_exit stop_pid "$S3_PID"
  wait_http "http://127.0.0.1:$port/$bucket" "$S3_PID" 30 ||
    { tail -n 20 "$logfile" >&2; die "s3rver did not start (port $port)"; }
}
