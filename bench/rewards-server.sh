#!/usr/bin/env bash
# The reward server's speed on this machine, both stores, at 1, 16 and 64 clients: credits a
# second and request latency through HTTP (rewards-load against a running rewards-server), and
# the same store's bare speed in the same run (the same settling and balance reads straight into
# the database, no HTTP). Prints a Markdown table; the last column is HTTP / bare.
#
#   bench/rewards-server.sh [SECONDS]   (default 8 a cell)
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-8}"
cmake --preset release >/dev/null && cmake --build --preset release --target rewards-server rewards-load >/dev/null
work="$(mktemp -d)"
chmod 755 "$work"  # the PostgreSQL cluster runs as its own user and must reach its folder
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  scripts/pg-cluster stop "$work/pg" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
(umask 077; printf '{"account_key": "%s"}\n' "$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$work/settings.json")
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }
echo "| store | clients | credits/s (HTTP) | p50 ms | p99 ms | credits/s (bare) | bare p50 ms | HTTP / bare | lost | doubled |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for store in ${BENCH_STORES:-sqlite postgresql}; do
  for clients in ${BENCH_CLIENTS:-1 16 64}; do
    if [[ $store == sqlite ]]; then
      http_db="sqlite:$work/http-$clients.sqlite3" bare_db="sqlite:$work/bare-$clients.sqlite3"
    else
      http_db="$(scripts/pg-cluster start "$work/pg" "http$clients")" bare_db="$(scripts/pg-cluster start "$work/pg" "bare$clients")"
    fi
    build/release/rewards-server --listen 127.0.0.1:0 --db "$http_db" --settings "$work/settings.json" >"$work/server.out" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do grep -q listening "$work/server.out" && break; sleep 0.05; done
    port="$(sed -n 's/.*127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.out")"
    http="$(build/release/rewards-load --server "http://127.0.0.1:$port" --clients "$clients" --seconds "$secs")"
    kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
    bare="$(build/release/rewards-load --bare "$bare_db" --clients "$clients" --seconds "$secs")"
    h="$(field credits_per_s "$http")" b="$(field credits_per_s "$bare")"
    ratio="$(awk -v h="$h" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? h / b : 0) }')"
    echo "| $store | $clients | $h | $(field p50_ms "$http") | $(field p99_ms "$http") | $b | $(field p50_ms "$bare") | $ratio | $(field lost "$http") | $(field doubled "$http") |"
  done
done
