#!/usr/bin/env bash
# zentra-admin as an administrator runs it: install the demo, refuse to overwrite, never echo a
# password. With the test cluster's variables set, the PostgreSQL path runs too.
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
secret="Demo-$(head -c 9 /dev/urandom | base64 | tr -d '/+=')"

ZENTRA_DEMO_PASSWORD=$secret "$tool" install-demo --sqlite "$work/demo.db" >"$work/out" 2>&1 </dev/null \
  || fail "install-demo on a new file: $(cat "$work/out")"
[ -s "$work/demo.db" ] || fail "no database file"
ZENTRA_DEMO_PASSWORD=$secret "$tool" install-demo --sqlite "$work/demo.db" >>"$work/out" 2>&1 </dev/null \
  && fail "an existing file was accepted"
env -u ZENTRA_DEMO_PASSWORD "$tool" install-demo --sqlite "$work/other.db" >>"$work/out" 2>&1 </dev/null \
  && fail "an empty demo password was accepted"
[ -e "$work/other.db" ] && fail "a refused install left a file"
ZENTRA_USER_PASSWORD=$secret "$tool" add-user --sqlite "$work/demo.db" --code OPER1 --name "OPERADOR" \
  --type OP --companies 1 >>"$work/out" 2>&1 </dev/null || fail "add-user: $(cat "$work/out")"

if [ -n "${ZENTRA_TEST_PGHOST:-}" ]; then
  db="zt_tool_$(date +%s%N)"
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD ZENTRA_DEMO_PASSWORD=$secret "$tool" install-demo --pg-host "$ZENTRA_TEST_PGHOST" \
    --pg-port "$ZENTRA_TEST_PGPORT" --database "$db" --user "$ZENTRA_TEST_PGUSER" --create-database \
    >>"$work/out" 2>&1 </dev/null || fail "install-demo on PostgreSQL: $(cat "$work/out")"
  PGPASSWORD=$ZENTRA_TEST_PGPASSWORD psql -h "$ZENTRA_TEST_PGHOST" -p "$ZENTRA_TEST_PGPORT" -U "$ZENTRA_TEST_PGUSER" \
    -d postgres -qc "DROP DATABASE \"$db\" WITH (FORCE)" -c "DROP ROLE IF EXISTS \"ADMIN\"" >/dev/null 2>&1
fi
grep -qF -- "$secret" "$work/out" && fail "a password was printed"
exit 0
