#!/usr/bin/env bash
# zentra-admin as an administrator runs it: install the demo, refuse to overwrite, never echo a
# password. With the test cluster's variables set, the PostgreSQL path runs too, and a user it adds
# tries psql on its own.
set -uo pipefail
umask 022
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
secret="Demo-$(head -c 9 /dev/urandom | base64 | tr -d '/+=')"

ZENTRA_DEMO_PASSWORD=$secret "$tool" install-demo --sqlite "$work/demo.db" >"$work/out" 2>&1 </dev/null \
  || fail "install-demo on a new file: $(cat "$work/out")"
[ -s "$work/demo.db" ] || fail "no database file"
"$tool" install-schema --sqlite "$work/schema.db" >>"$work/out" 2>&1 </dev/null || fail "install-schema: $(cat "$work/out")"
for file in "$work/demo.db" "$work/schema.db"; do
  [ "$(stat -c %a "$file")" = 600 ] || fail "$file is readable by others: $(stat -c %a "$file")"
done
ZENTRA_DEMO_PASSWORD=$secret "$tool" install-demo --sqlite "$work/demo.db" >>"$work/out" 2>&1 </dev/null \
  && fail "an existing file was accepted"
env -u ZENTRA_DEMO_PASSWORD "$tool" install-demo --sqlite "$work/other.db" >>"$work/out" 2>&1 </dev/null \
  && fail "an empty demo password was accepted"
[ -e "$work/other.db" ] && fail "a refused install left a file"
ZENTRA_USER_PASSWORD=$secret "$tool" add-user --sqlite "$work/demo.db" --code OPER1 --name "OPERADOR" \
  --type OP --companies 1 >>"$work/out" 2>&1 </dev/null || fail "add-user: $(cat "$work/out")"
"$tool" check-replication --sqlite "$work/demo.db" >>"$work/out" 2>&1 </dev/null
[ $? = 2 ] || fail "check-replication accepted a SQLite file"
# The holidays' table extended to later years, once; a company's procedure settings.
# Read with Python's sqlite3 module: it only reads, so the server's own SQL functions are not needed.
sql() { python3 -c 'import sqlite3, sys; print(*sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone())' "$work/demo.db" "$1"; }
festivos() { sql "SELECT COUNT(*) FROM GN_FESTI WHERE FEC_FEST >= '$1-01-01 00:00:00.000' AND FEC_FEST < '$(( $1 + 1 ))-01-01 00:00:00.000'"; }
[ "$(festivos 2041)" = 0 ] || fail "the seeded holidays go past 2040"
"$tool" holidays --sqlite "$work/demo.db" --to-year 2042 >"$work/holidays" 2>&1 </dev/null || fail "holidays: $(cat "$work/holidays")"
grep -q "agregados: 35" "$work/holidays" || fail "holidays: $(cat "$work/holidays")"
[ "$(festivos 2041)" = 17 ] && [ "$(festivos 2042)" = 18 ] || fail "holidays of 2041 and 2042: $(festivos 2041), $(festivos 2042)"
"$tool" holidays --sqlite "$work/demo.db" --to-year 2042 >"$work/holidays" 2>&1 </dev/null || fail "holidays again: $(cat "$work/holidays")"
grep -q "agregados: 0" "$work/holidays" || fail "holidays twice: $(cat "$work/holidays")"
"$tool" holidays --sqlite "$work/demo.db" --to-year 10000 >>"$work/out" 2>&1 </dev/null
[ $? = 2 ] || fail "holidays accepted the year 10000"
"$tool" procedure-rules --sqlite "$work/demo.db" --company 1 --separate-approver N >>"$work/out" 2>&1 </dev/null \
  || fail "procedure-rules: $(cat "$work/out")"
[ "$(sql "SELECT APR_DIST || ANT_CAUS FROM NM_PATRA WHERE COD_EMPR = 1")" = NN ] || fail "procedure-rules did not keep N, N"
"$tool" procedure-rules --sqlite "$work/demo.db" --company 1 --employer-pays-ley50 s >>"$work/out" 2>&1 </dev/null \
  || fail "procedure-rules: $(cat "$work/out")"
[ "$(sql "SELECT APR_DIST || ANT_CAUS FROM NM_PATRA WHERE COD_EMPR = 1")" = NS ] || fail "procedure-rules changed the other setting"
"$tool" procedure-rules --sqlite "$work/demo.db" --company 1 --separate-approver tal vez >>"$work/out" 2>&1 </dev/null
[ $? = 2 ] || fail "procedure-rules accepted a value that is neither S nor N"
"$tool" procedure-rules --sqlite "$work/demo.db" --company 77 >>"$work/out" 2>&1 </dev/null && fail "procedure-rules accepted a company that does not exist"
for ports in abc 0 65536 "5432,5433"; do
  "$tool" install-schema --pg-host db.invalid --pg-port "$ports" --database x --user y >"$work/port" 2>&1 </dev/null \
    && fail "--pg-port $ports was accepted"
  grep -q "puerto" "$work/port" || fail "--pg-port $ports: $(cat "$work/port")"
done

if [ -n "${ZENTRA_TEST_PGHOST:-}" ]; then
  db="zt_tool_$(date +%s%N)"
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD ZENTRA_DEMO_PASSWORD=$secret "$tool" install-demo --pg-host "$ZENTRA_TEST_PGHOST" \
    --pg-port "$ZENTRA_TEST_PGPORT" --database "$db" --user "$ZENTRA_TEST_PGUSER" --create-database \
    >>"$work/out" 2>&1 </dev/null || fail "install-demo on PostgreSQL: $(cat "$work/out")"
  clerk="OP$(head -c 4 /dev/urandom | od -An -tu4 | tr -dc 0-9 | cut -c1-6)"
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD ZENTRA_USER_PASSWORD=$secret "$tool" add-user --pg-host "$ZENTRA_TEST_PGHOST" \
    --pg-port "$ZENTRA_TEST_PGPORT" --database "$db" --user "$ZENTRA_TEST_PGUSER" --code "$clerk" --type OP \
    --companies 1 >>"$work/out" 2>&1 </dev/null || fail "add-user on PostgreSQL: $(cat "$work/out")"
  # The holidays' table on PostgreSQL, extended by its owner; the clerk may only read it.
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD "$tool" holidays --pg-host "$ZENTRA_TEST_PGHOST" --pg-port "$ZENTRA_TEST_PGPORT" \
    --database "$db" --user "$ZENTRA_TEST_PGUSER" --to-year 2041 >"$work/holidays" 2>&1 </dev/null \
    || fail "holidays on PostgreSQL: $(cat "$work/holidays")"
  grep -q "agregados: 17" "$work/holidays" || fail "holidays on PostgreSQL: $(cat "$work/holidays")"
  # A server without a standby: check-replication says what is missing and fails.
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD "$tool" check-replication --pg-host "$ZENTRA_TEST_PGHOST" --pg-port "$ZENTRA_TEST_PGPORT" \
    --database "$db" --user "$ZENTRA_TEST_PGUSER" >"$work/check" 2>&1 </dev/null
  [ $? = 3 ] || fail "check-replication without a standby: $(cat "$work/check")"
  grep -q "Réplicas conectadas: 0" "$work/check" || fail "check-replication: $(cat "$work/check")"
  grep -q "synchronous_standby_names está vacío" "$work/check" || fail "check-replication: $(cat "$work/check")"
  # A list whose first server is down: the tool reaches the one that answers.
  down=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD "$tool" install-schema --pg-host "127.0.0.1,$ZENTRA_TEST_PGHOST" \
    --pg-port "$down,$ZENTRA_TEST_PGPORT" --database "$db" --user "$ZENTRA_TEST_PGUSER" >>"$work/out" 2>&1 </dev/null \
    || fail "install-schema through a list: $(cat "$work/out")"
  # The new user with psql, outside the product: its company's rows and nothing more.
  as_clerk() {
    PGPASSWORD=$secret psql -h "$ZENTRA_TEST_PGHOST" -p "$ZENTRA_TEST_PGPORT" -U "$clerk" -d "$db" \
      -XAtqv ON_ERROR_STOP=1 -c "$1" 2>>"$work/psql"
  }
  [ "$(as_clerk 'SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 1')" = 3 ] || fail "psql: the own company's advances"
  [ "$(as_clerk 'SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR <> 1')" = 0 ] || fail "psql: another company's advances"
  [ "$(as_clerk 'SELECT COUNT(*) FROM GN_EMPRE')" = 1 ] || fail "psql: another company"
  as_clerk 'DELETE FROM NM_ANTCE WHERE COD_EMPR = 2' >/dev/null || fail "psql: delete"
  for refused in "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('$clerk', 2)" \
      "UPDATE GN_USUAR SET TIP_USUA = 'AD' WHERE COD_USUA = '$clerk'" \
      "INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI) VALUES (2, 900)" "UPDATE NM_ANTCE SET COD_EMPR = 2" \
      "INSERT INTO GN_VERSI (NUM_VERS) VALUES (99)" "SELECT pg_advisory_lock(73020, 1)" "INSERT INTO GN_FESTI (FEC_FEST, NOM_FEST) VALUES ('2099-01-02', 'X')" \
      "UPDATE NM_PATRA SET APR_DIST = 'N'" "DELETE FROM NM_ANEVE" "UPDATE NM_ANSOP SET NOM_ARCH = 'x'"; do
    as_clerk "$refused" >/dev/null && fail "psql accepted: $refused"
  done
  as_admin() {
    PGPASSWORD=$ZENTRA_TEST_PGPASSWORD psql -h "$ZENTRA_TEST_PGHOST" -p "$ZENTRA_TEST_PGPORT" -U "$ZENTRA_TEST_PGUSER" \
      -XAtq "$@"
  }
  [ "$(as_admin -d "$db" -c 'SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 2')" = 2 ] \
    || fail "psql: the other company's advances were touched"
  as_admin -d postgres -c "DROP DATABASE \"$db\" WITH (FORCE)" -c "DROP ROLE IF EXISTS \"ADMIN\"" \
    -c "DROP ROLE IF EXISTS \"$clerk\"" >/dev/null 2>&1
fi
grep -qF -- "$secret" "$work/out" && fail "a password was printed"
exit 0
