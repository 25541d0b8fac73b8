#!/usr/bin/env bash
# Sets everything up, builds the sanitizer tree and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap.sh
# A function only tests reach is kept on purpose or goes (scripts/test_only_kept.txt).
python3 scripts/test_only.py >/dev/null
# A request a script function sends is a player action only where a page offers it.
python3 scripts/page_actions.py >/dev/null
./scripts/configure.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYX_SANITIZE=ON -DYX_TESTS=ON
cmake --build build-test
jobs=$(nproc)
cd build-test
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" ctest --output-on-failure -j"$jobs" "$@"
fi
exec ctest --output-on-failure -j"$jobs" "$@"
