#!/usr/bin/env bash
# Builds and runs the level check (tools/levelcheck/main.cpp): the autoplay bot plays one stage on
# every normal target template with every one of its layouts (and every boss look on the boss
# entries) and reports each pair it could not clear. Exit status 0 when every pair was cleared.
#
#   tools/levelcheck/levelcheck.sh [BUILD_DIR] [-- levelcheck options: --first N --count N --seed S]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
[ "${1:-}" = "--" ] && shift
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -S "$root" >/dev/null
fi
cmake --build "$build" --target levelcheck >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
exec "$build/levelcheck" "$@"
