#!/usr/bin/env bash
# Runs the latency driver at 1280x720 and 1920x1080, each under its own Xvfb,
# inside a private network namespace (loopback only). The namespace's UDP
# counters follow each run (RcvbufErrors: datagrams dropped on a full socket).
# Usage: bench/session/run-latency.sh <build-dir> [samples] [sizes...]
set -eu
build=${1:?build dir}
samples=${2:-100}
shift $(( $# > 2 ? 2 : $# ))
sizes=${*:-1280x720 1920x1080}
src=$(cd "$(dirname "$0")/../.." && pwd)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in $sizes; do
  echo "== $size"
  TALVION_ICE_LOCAL_ADDRESSES=127.0.0.1 TALVION_HOME=$(mktemp -d) \
    unshare -n -- "$src/scripts/in-test-env" "$src/tests/tools/with-xvfb" --screen "${size}x24" \
    sh -c '"$0" "$1"; rc=$?; grep Udp: /proc/net/snmp; exit $rc' "$build/bin/bench_session_latency" "$samples"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
