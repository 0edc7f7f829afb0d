#!/usr/bin/env bash
# Prints the SQL (run it as a superuser, in the server's database) that
# limits the client role: a statement timeout, no set_config, no signalling
# of other backends and no view of their activity. The server role keeps
# what it needs. Usage: pg-client-role.sql.sh DATABASE SERVER_ROLE CLIENT_ROLE [TIMEOUT]
set -euo pipefail
DB=${1:?database}; SERVER=${2:?server role}; CLIENT=${3:?client role}; TIMEOUT=${4:-30s}
for n in "$DB" "$SERVER" "$CLIENT"; do
  [[ "$n" =~ ^[a-z_][a-z0-9_]*$ ]] || { echo "invalid name: $n" >&2; exit 1; }
done
[[ "$TIMEOUT" =~ ^[0-9]+(ms|s|min)?$ ]] || { echo "invalid timeout: $TIMEOUT" >&2; exit 1; }
cat <<SQL
ALTER ROLE $CLIENT NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOBYPASSRLS;
ALTER ROLE $CLIENT IN DATABASE $DB SET statement_timeout = '$TIMEOUT';
ALTER ROLE $CLIENT SET statement_timeout = '$TIMEOUT';
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_cancel_backend(integer) FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_terminate_backend(integer, bigint) FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_stat_get_activity(integer) FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_stat_get_backend_activity(integer) FROM PUBLIC;
REVOKE SELECT ON pg_catalog.pg_stat_activity FROM PUBLIC;
GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO $SERVER;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_cancel_backend(integer) TO $SERVER;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_terminate_backend(integer, bigint) TO $SERVER;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_stat_get_activity(integer) TO $SERVER;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_stat_get_backend_activity(integer) TO $SERVER;
GRANT SELECT ON pg_catalog.pg_stat_activity TO $SERVER;
GRANT CONNECT ON DATABASE $DB TO $CLIENT;
SQL
