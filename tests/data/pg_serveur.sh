#!/usr/bin/env bash
# Runs the SQL statements' server tests against a PostgreSQL cluster made for
# the run: created in a temporary folder, started on a free local port as an
# unprivileged user, stopped and removed at the end. Exit 77 (skipped) when
# the server programs or an unprivileged user are not at hand.
# Usage: pg_serveur.sh TEST_PROGRAM [GTEST_FILTER] (by default SqlServeur.*)
set -euo pipefail
prog=$1
filter=${2:-SqlServeur.*}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [[ -z "$bin" || ! -x "$bin/initdb" ]]; then
  echo "SKIP: PostgreSQL's server programs are not installed"
  exit 77
fi
run=()
if [[ $(id -u) -eq 0 ]]; then
  # The server refuses to run as root.
  if ! id nobody >/dev/null 2>&1 || ! command -v runuser >/dev/null; then
    echo "SKIP: no unprivileged user to run the server"
    exit 77
  fi
  run=(runuser -u nobody --)
fi

dir=$(mktemp -d /tmp/kv-pg.XXXXXX)
chmod 755 "$dir"
[[ ${#run[@]} -gt 0 ]] && chown nobody "$dir"
started=0
fin() {
  if ((started)); then "${run[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
}
trap fin EXIT

"${run[@]}" "$bin/initdb" -D "$dir/data" -U kv --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log"; exit 1; }

# A free port: the server is started on a few random ones until one serves.
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  if "${run[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 20 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1; then
    started=1
    break
  fi
done
if ((!started)); then
  cat "$dir/server.log" || true
  exit 1
fi

KV_PG_PORT=$port "$prog" --gtest_filter="$filter"
