#!/bin/sh
# Every test of the build has a time limit of its own, so that a test that hangs fails within
# minutes instead of holding up a run for CTest's default of 25.
#   test_time_limits_test.sh BUILD_DIR
set -u
build=${1:?usage: test_time_limits_test.sh BUILD_DIR}
list="${TMPDIR:-/tmp}/quafflin-limits-$$.json"
trap 'rm -f "$list"' EXIT
ctest --test-dir "$build" --show-only=json-v1 >"$list" || { echo "FAIL: ctest cannot list the tests"; exit 1; }
python3 - "$list" <<'PY'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
bad = [t["name"] for t in tests
       if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0 for p in t.get("properties", []))]
for name in bad:
    print("FAIL: no time limit:", name)
print(f"{len(tests) - len(bad)} of {len(tests)} tests have a time limit")
sys.exit(1 if bad else 0)
PY
