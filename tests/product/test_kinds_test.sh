#!/bin/sh
# Every test of the build has a label of its kind (unit, sim, window, browser; long beside one
# of them), so that make test, make test-long and ctest -L choose every test by its cost and
# none is left out of both runs.
#   test_kinds_test.sh BUILD_DIR
set -u
build=${1:?usage: test_kinds_test.sh BUILD_DIR}
ctest --test-dir "$build" --show-only=json-v1 >"${TMPDIR:-/tmp}/quafflin-kinds-$$.json" || {
  echo "FAIL: ctest cannot list the tests"; exit 1; }
trap 'rm -f "${TMPDIR:-/tmp}/quafflin-kinds-$$.json"' EXIT
python3 - "${TMPDIR:-/tmp}/quafflin-kinds-$$.json" <<'PY'
import json, sys
kinds = {"unit", "sim", "window", "browser"}
tests = json.load(open(sys.argv[1]))["tests"]
bad = []
for test in tests:
    labels = set()
    for p in test.get("properties", []):
        if p["name"] == "LABELS":
            labels = set(p["value"])
    if len(labels & kinds) != 1 or labels - kinds - {"long"}:
        bad.append(f"{test['name']}: {sorted(labels) or 'no label'}")
for b in bad:
    print("FAIL: not one kind:", b)
print(f"{len(tests) - len(bad)} of {len(tests)} tests have one kind")
sys.exit(1 if bad else 0)
PY
