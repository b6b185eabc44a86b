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
  (cd "$TMP/app" && exec env -u ENV_MODE ${BENCH_PRELOAD:+LD_PRELOAD=$BENCH_PRELOAD} "$BUILD_DIR/pos-server") >/dev/null 2>&1 </dev/null &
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
  # A script whose unit of work takes several requests prints its own rate.
  if grep -q '^units/sec:' <<<"$out"; then RPS="$(awk '/^units\/sec:/ { print $2 }' <<<"$out")"; fi
  [[ -n $RPS ]] || die "no Requests/sec in wrk output"
  P99_MS="$(awk '$1 == "99%" {
      v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v)
      printf "%.2f", (u == "us" ? v / 1000 : u == "s" ? v * 1000 : u == "m" ? v * 60000 : v) }' <<<"$out")"
}

# bench_tenant [TAX_RATE]: one organization, one outlet (taxed at TAX_RATE,
# default 0) and its signed-in manager, with a token as sign-in issues it (the
# hash is never checked: the token is minted here). Sets ORG_ID, OUTLET_ID,
# USER_ID and TOKEN.
bench_tenant() {
  local tax=${1:-0}
  ORG_ID="$(app_psql -c "INSERT INTO organizations (name, plan_type, created_at, updated_at)
    VALUES ('Bench', 'basic', now(), now()) RETURNING id")"
  OUTLET_ID="$(app_psql -c "INSERT INTO outlets (organization_id, name, tax_rate, created_at, updated_at)
    VALUES ('$ORG_ID', 'Main', $tax, now(), now()) RETURNING id")"
  USER_ID="$(app_psql -c "INSERT INTO users (organization_id, outlet_id, name, email, password_hash, role, created_at, updated_at)
    VALUES ('$ORG_ID', '$OUTLET_ID', 'Bench Manager', 'bench@example.com',
            '\$2a\$10\$abcdefghijklmnopqrstuuabcdefghijklmnopqrstuvwxyz01234', 'manager', now(), now()) RETURNING id")"
  # HS256 over the claims, base64url without padding.
  local now header claims signing_input
  now="$(date +%s)"
  header='{"alg":"HS256","typ":"JWT"}'
  claims="{\"user_id\":\"$USER_ID\",\"email\":\"bench@example.com\",\"role\":\"manager\",\"organization_id\":\"$ORG_ID\",\"iss\":\"durmot-pos\",\"sub\":\"$USER_ID\",\"exp\":$((now + 86400)),\"nbf\":$now,\"iat\":$now}"
  signing_input="$(printf '%s' "$header" | b64url).$(printf '%s' "$claims" | b64url)"
  TOKEN="$signing_input.$(printf '%s' "$signing_input" | openssl dgst -sha256 -hmac "$SECRET" -binary | b64url)"
}
b64url() { openssl base64 -A | tr '+/' '-_' | tr -d '='; }

# post_lua FILE BODY: a wrk script posting BODY as JSON with the bench token.
post_lua() {
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.body = '$2'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $TOKEN"
LUA
}

super_psql() {
  PGPASSWORD="$(cat "$TMP/pg/superuser-password")" "$PG_BIN/psql" -X -q -At -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p "$PG_PORT" -U postgres -d postgres "$@"
}

# set_statement_log all|none: a reload applies it to the pool's open sessions too.
set_statement_log() {
  super_psql -c "ALTER SYSTEM SET log_statement = '$1'" -c "SELECT pg_reload_conf()" >/dev/null
  sleep 0.5
}

# capture NAME CMD...: the statements PostgreSQL logged while CMD ran (values
# filled in, transactions as issued) become the pgbench script $TMP/NAME.sql,
# so no script is typed by hand. Needs set_statement_log all.
capture() {
  local name=$1 before
  shift
  before="$(stat -c %s "$TMP/pg/server.log")"
  "$@" >/dev/null
  sleep 0.5
  tail -c "+$((before + 1))" "$TMP/pg/server.log" >"$TMP/$name.log"
  python3 - "$TMP/$name.log" >"$TMP/$name.sql" <<'PY'
import re, sys
# "LOG:  statement: BEGIN" (simple protocol), "LOG:  execute <unnamed>: SQL"
# then "DETAIL:  parameters: $1 = '...', $2 = NULL" (extended protocol).
# A statement may run over several log lines; continuation lines carry no
# log prefix.
stmt = re.compile(r"LOG:  (?:statement|execute [^:]*): (.*)$")
detail = re.compile(r"DETAIL:  parameters: (.*)$")
prefix = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")
value = re.compile(r"\$(\d+) = ('(?:[^']|'')*'|NULL)")
out, open_stmt = [], False
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    if m := stmt.search(line):
        out.append(m.group(1))
        open_stmt = True
    elif (m := detail.search(line)) and out:
        values = {int(n): v for n, v in value.findall(m.group(1))}
        out[-1] = re.sub(r"\$(\d+)", lambda p: values[int(p.group(1))], out[-1])
        open_stmt = False
    elif open_stmt and not prefix.match(line):
        out[-1] += " " + line.strip()
    else:
        open_stmt = False
if not out:
    sys.exit("no statements captured")
for s in out:
    print(s.rstrip(";") + ";")
PY
  echo "== the statements of one $name request ($(wc -l <"$TMP/$name.sql")), now $name.sql:"
  cat "$TMP/$name.sql"
}

# bench NAME URL [WRK ARGS]: prints wrk's report, leaves requests/s in RPS.
bench() {
  local out name=$1 url=$2
  shift 2
  echo "== $name: wrk ${WRK_ARGS[*]} $url"
  out="$(wrk "${WRK_ARGS[@]}" "$@" "$url")"
  echo "$out"
  wrk_figures "$out"
}

# pgbench_run NAME [PGBENCH ARGS]: runs $TMP/NAME.sql at CONCURRENCY for
# DURATION, extended protocol, not prepared, like the service; prints the
# report and leaves its tps in TPS.
pgbench_run() {
  local out name=$1
  shift
  echo "== pgbench -M extended -c $CONCURRENCY -j ${PGBENCH_THREADS:-4} -T ${DURATION%s} -f $name.sql"
  out="$(PGPASSWORD="$APP_PW" "$PG_BIN/pgbench" -n -M extended -c "$CONCURRENCY" -j "${PGBENCH_THREADS:-4}" -T "${DURATION%s}" \
    "$@" -f "$TMP/$name.sql" -h 127.0.0.1 -p "$PG_PORT" -U pos pos 2>&1)" || { echo "$out" >&2; die "pgbench failed"; }
  echo "$out"
  TPS="$(awk '/^tps = / { print $3; exit }' <<<"$out")"
  [[ -n $TPS ]] || die "no tps in pgbench output"
}

# pairs NAME URL SCRIPT [WRK ARGS]: three route/pgbench pairs, each route run
# right before its pgbench run so a shared machine's load shifts both sides of
# a pair alike; leaves "rps tps" lines in PAIRS. PGBENCH_ARGS go to pgbench.
pairs() {
  local name=$1 url=$2 script=$3 round rps
  shift 3
  PAIRS=()
  for round in 1 2 3; do
    bench "$name (pair $round)" "$url" "$@"
    rps=$RPS
    pgbench_run "$script" ${PGBENCH_ARGS[@]+"${PGBENCH_ARGS[@]}"}
    PAIRS+=("$rps $TPS")
  done
}

# report LABEL TARGET PAIRS...: each pair, then the median pair's ratio as
# "ratio LABEL/pgbench: R".
report() {
  local label=$1 target=$2 round r t
  shift 2
  for round in 1 2 3; do
    read -r r t <<<"${!round}"
    printf '%s pair %d: %8.0f req/s, pgbench %8.0f tps, ratio %.2f\n' "$label" "$round" "$r" "$t" \
      "$(awk -v r="$r" -v t="$t" 'BEGIN { print r / t }')"
  done
  printf '%s\n' "$@" | awk '{ print $1 / $2 }' | sort -g | awk -v l="$label" -v target="$target" '
    { v[NR] = $1 } END { printf "ratio %s/pgbench: %.2f (median of 3 pairs; target >= %s)\n", l, v[2], target }'
}

# known_ids: every row id in the bench database, one per line; taken before a
# capture, it tells the rows the captured request made from those it found.
known_ids() {
  app_psql -c "SELECT string_agg(format('SELECT id::text FROM %I', table_name), ' UNION ALL ')
    FROM information_schema.columns WHERE table_schema = 'public' AND column_name = 'id' AND data_type = 'uuid'" |
    app_psql
}

# fresh_ids NAME KNOWN_ID...: makes $TMP/NAME.sql repeatable. Every uuid in it
# that is not a KNOWN_ID was made by the service during the request; its first
# use (the INSERT of that row) becomes gen_random_uuid(), and where a later
# statement names it as a value, the INSERT keeps the new id with \gset and
# the later statements read it back (inside notes or JSON it stays as logged). Further rewrites: REWRITES, lines of
# "regex<TAB>replacement" applied first (python re syntax).
fresh_ids() {
  local name=$1
  shift
  python3 - "$TMP/$name.sql" "$@" <<'PY'
import os, re, sys
path, known = sys.argv[1], set(sys.argv[2:])
lines = open(path, encoding="utf-8").read().splitlines()
for rule in filter(None, os.environ.get("REWRITES", "").split("\n")):
    pattern, repl = rule.split("\t")
    lines = [re.sub(pattern, repl, l) for l in lines]
uuid = re.compile(r"'([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})'")
seen = {}  # id -> (statement index, variable)
gset = {}  # statement index -> prefix
for i, l in enumerate(lines):
    for m in uuid.finditer(l):
        u = m.group(1)
        if u in known or u in seen:
            continue
        seen[u] = (i, f"n{len(seen)}_")
def array_of(u):
    return re.compile(r"'(\{[^']*)" + u + r"([^']*\})'::uuid\[\]")
for u, (first, var) in seen.items():
    # A new id that only stands inside other text (notes, JSON) is left there.
    later = any(f"'{u}'" in l or array_of(u).search(l) for l in lines[first + 1:])
    lines[first] = lines[first].replace(f"'{u}'", "gen_random_uuid()", 1)
    if later:
        if first in gset:
            sys.exit(f"two new ids read back from one statement: {lines[first][:80]}")
        gset[first] = var
        for j in range(first + 1, len(lines)):
            # inside a uuid[] literal the id stands without quotes
            lines[j] = array_of(u).sub(lambda m: f"('{m.group(1)}' || :{var}id || '{m.group(2)}')::uuid[]", lines[j])
            lines[j] = lines[j].replace(f"'{u}'", f":{var}id")
for i, prefix in gset.items():
    if not re.search(r"\bRETURNING\b", lines[i]):
        sys.exit(f"a new id is read back but its INSERT returns nothing: {lines[i][:80]}")
    lines[i] = lines[i].rstrip(";") + f"\n\\gset {prefix}"
open(path, "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
  echo "== $name.sql made repeatable:"
  cat "$TMP/$name.sql"
}

# fresh_orders NAME KNOWN_ID...: fresh_ids for a script that creates orders:
# the number the sequence row hands out names the order, as in the service.
fresh_orders() {
  REWRITES="$(printf '%s\t%s\n' \
    '(RETURNING sequence_number);$' '\1\n\\gset s_' \
    "'ORD/([0-9]{6})/[0-9]{6}'" "'ORD/\\1/' || lpad(:s_sequence_number, 6, '0')")" \
    fresh_ids "$@"
}
