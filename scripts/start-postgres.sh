#!/usr/bin/env bash
# Starts a throw-away PostgreSQL 15 cluster on loopback for the integration
# tests and prints the connection URL. Usage: eval "$(scripts/start-postgres.sh)"
set -euo pipefail
PGBIN=/usr/lib/postgresql/15/bin
PORT=${VELMOR_PG_PORT:-55432}
DATA=${VELMOR_PG_DATA:-/tmp/velmor-pg-$PORT}
RUNAS=""
if [ "$(id -u)" -eq 0 ]; then RUNAS="runuser -u postgres --"; fi
if ! $RUNAS "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
  rm -rf "$DATA"; mkdir -p "$DATA"
  [ -z "$RUNAS" ] || chown postgres:postgres "$DATA"
  $RUNAS "$PGBIN/initdb" -D "$DATA" -U postgres --auth=trust -E UTF8 >/dev/null
  $RUNAS "$PGBIN/pg_ctl" -D "$DATA" -l "$DATA/server.log" -w \
    -o "-h 127.0.0.1 -p $PORT -k /tmp -c fsync=off -c max_connections=500" start >/dev/null
fi
# The roles a deployment uses (see README): the server's own, owner of the
# database, and the one client-supplied statements run under. The tests
# connect as these, never as the superuser.
PSQL="psql -h 127.0.0.1 -p $PORT -U postgres -v ON_ERROR_STOP=1 -q"
$PSQL -d postgres >/dev/null <<'SQL'
SELECT 'CREATE ROLE velmor_server LOGIN' WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velmor_server')\gexec
SELECT 'CREATE ROLE velmor_client LOGIN' WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velmor_client')\gexec
SELECT 'CREATE DATABASE velmor_test OWNER velmor_server' WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = 'velmor_test')\gexec
SQL
bash "$(dirname "$0")/pg-client-role.sql.sh" velmor_test velmor_server velmor_client | $PSQL -d velmor_test >/dev/null
echo "export VELMOR_TEST_PG=postgresql://velmor_server@127.0.0.1:$PORT/velmor_test"
