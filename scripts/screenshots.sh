#!/usr/bin/env bash
# Pictures of every window and every page of the main window, taken on a virtual display against
# the local results service, for the README: ./scripts/screenshots.sh [build-dir] (after ./run.sh
# or ./test.sh has built it). The service it starts favours big sums in the game the program opens
# with, so 【统计检验】 has something to mark, and three days of that game's history are imported
# first, so 【历史回测】 draws both its charts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/run}"
cmake --build "$build" --target qivra28-screenshots qivra28-service
port=$(sed -n 's/^QIVRA_SERVICE_PORT:STRING=//p' "$build/CMakeCache.txt")
config_url="http://127.0.0.1:${port:-28028}/qivra/config.txt"
if curl -fs -o /dev/null --max-time 2 "$config_url"; then
  echo "screenshots: a results service already answers on port ${port:-28028}; stop it first" >&2
  exit 1
fi
# The program opens with 加拿大夜场28 before 09:00 in the games' own zone, with 幸运28 after.
game=0
[ "$(TZ=Asia/Shanghai date +%-H)" -lt 9 ] && game=1
work=$(mktemp -d)
service_pid=""
trap '[ -n "$service_pid" ] && kill "$service_pid"; rm -rf "$work"' EXIT
"$build/service/qivra28-service" --bias "$game:0.6" --history-csv "$game,3,$work/history.csv" > /dev/null
"$build/service/qivra28-service" --bias "$game:0.6" > /dev/null 2>&1 &
service_pid=$!
for _ in $(seq 1 50); do curl -fs -o /dev/null --max-time 1 "$config_url" && break; sleep 0.2; done
xvfb-run -a -s "-screen 0 1280x900x24" "$build/program/qivra28-screenshots" "$root/docs/screenshots" "$work/history.csv"
