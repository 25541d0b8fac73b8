#!/usr/bin/env bash
# Configures a build tree: configure.sh <dir> [cmake args...]. Re-running is cheap.
set -euo pipefail
dir=$1; shift
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$(dirname "$0")/.." -B "$dir" "${gen[@]}" "$@"
else
  cmake -S "$(dirname "$0")/.." -B "$dir" "$@" >/dev/null
fi
