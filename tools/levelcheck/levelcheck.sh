#!/usr/bin/env bash
# The level check: the autoplay bot plays one stage on every normal target template with every one
# of its layouts (and every boss look on the boss entries), and reports each pair it could not
# clear. Exit status 0 when every pair was cleared.
#
#   tools/levelcheck/levelcheck.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
if [ ! -d "$build" ]; then
  cmake --preset release -S "$root" >/dev/null
fi
cmake --build "$build" --target core_tests >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
out=$("$build/core_tests" --gtest_filter='Templates/LevelCheck.*' 2>&1) && status=0 || status=$?
echo "$out" | grep -E '^levelcheck:' || true
runs=$(echo "$out" | grep -oE 'levelcheck: runs=[0-9]+' | grep -oE '[0-9]+' | awk '{s += $1} END {print s + 0}')
fails=$(echo "$out" | grep -c '^levelcheck: FAIL' || true)
echo "levelcheck total: runs=${runs:-0} failures=$fails"
exit $status
