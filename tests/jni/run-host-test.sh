#!/usr/bin/env bash
# Builds the Java test host and runs it against the native library under
# -Xcheck:jni, once with a full host and once with a host that lacks the
# analytics class. Any JNI warning fails the run.
set -euo pipefail
lib=$1 assets=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
javac=${JAVAC:-javac}
java=${JAVA:-java}

rm -rf "$out" && mkdir -p "$out/full" "$out/partial" "$out/data-full" "$out/data-partial"
sources=$(find "$here/java" -name '*.java')
# shellcheck disable=SC2086
"$javac" -d "$out/partial" $sources
# shellcheck disable=SC2086
"$javac" -d "$out/full" $sources "$here/analytics/com/elvora/tavolin/Analytics.java"

status=0
for kind in full partial; do
  mode=full
  [[ $kind == partial ]] && mode=no-analytics
  log="$out/$kind.log"
  if ! "$java" -Xcheck:jni -cp "$out/$kind" HostTest "$lib" "$assets" "$out/data-$kind" "$mode" >"$log" 2>&1; then
    status=1
  fi
  cat "$log"
  if grep -E 'WARNING in native method|FATAL ERROR in native method|JNI local refs' "$log" >/dev/null; then
    echo "run-host-test: -Xcheck:jni reported a problem ($kind host)"
    status=1
  fi
done
exit $status
