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
    -o "-h 127.0.0.1 -p $PORT -k /tmp -c fsync=off -c max_connections=200" start >/dev/null
fi
psql -h 127.0.0.1 -p "$PORT" -U postgres -tAc "SELECT 1 FROM pg_database WHERE datname='velmor_test'" | grep -q 1 \
  || psql -h 127.0.0.1 -p "$PORT" -U postgres -qc "CREATE DATABASE velmor_test" >/dev/null
echo "export VELMOR_TEST_PG=postgresql://postgres@127.0.0.1:$PORT/velmor_test"
