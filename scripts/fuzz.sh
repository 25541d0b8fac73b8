#!/usr/bin/env bash
# Long fuzzing runs by hand: fuzz.sh <target> [seconds] [libFuzzer flags...].
# Builds the clang libFuzzer tree (ASan + UBSan) with YX_JOBS jobs (2 by
# default, the machine is shared): the target and, for a target that reads
# the built game (PROTOCOL in fuzz/*.cmake), the game folder with its
# programs and display libraries. Then fuzzes the target from its seeds,
# with a 2 GB memory limit unless a flag given sets another.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
CC=clang CXX=clang++ ./scripts/configure.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYX_FUZZ=ON -DYX_SANITIZE=ON -DYX_TESTS=OFF
target=$1; secs=${2:-600}
shift $(( $# < 2 ? $# : 2 ))
cmake --build build-fuzz -j"${YX_JOBS:-2}" --target "fuzz_$target"
# Absolute folders: the targets that load the game folder change into it.
work=$PWD/build-fuzz/corpus/$target
mkdir -p "$work"
seeds=$PWD/fuzz/corpus/$target
[ -d "$seeds" ] || seeds=""
exec build-fuzz/fuzz/fuzz_$target "$work" $seeds -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=1 "$@"
