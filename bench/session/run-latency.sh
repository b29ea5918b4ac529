#!/usr/bin/env bash
# Runs the latency driver at 1280x720 and 1920x1080, each under its own Xvfb,
# inside a private network namespace (loopback only).
# Usage: bench/session/run-latency.sh <build-dir> [samples]
set -eu
build=${1:?build dir}
samples=${2:-100}
src=$(cd "$(dirname "$0")/../.." && pwd)
for size in 1280x720 1920x1080; do
  echo "== $size"
  TALVION_ICE_LOCAL_ADDRESSES=127.0.0.1 TALVION_HOME=$(mktemp -d) \
    unshare -n -- "$src/scripts/in-test-env" "$src/tests/tools/with-xvfb" --screen "${size}x24" \
    "$build/bin/bench_session_latency" "$samples"
done
