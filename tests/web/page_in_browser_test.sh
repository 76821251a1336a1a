#!/bin/sh
# Runs one of the web page's browser tests (page_in_browser_test.mjs unless another is named)
# when its tools are there: Node.js, Python, Chromium and the built page (make web; make test
# builds it). Without one of them the test is skipped, and says which is missing.
#   page_in_browser_test.sh PAGE_DIR QUAFFLIN_SIM [TEST.mjs]
set -u
page=${1:?usage: page_in_browser_test.sh PAGE_DIR QUAFFLIN_SIM [TEST.mjs]}
sim=${2:?usage: page_in_browser_test.sh PAGE_DIR QUAFFLIN_SIM [TEST.mjs]}
script=${3:-page_in_browser_test.mjs}
here=$(cd "$(dirname "$0")" && pwd)
for tool in node python3; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup web-test)"
    exit 77
  fi
done
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIP: chromium is not installed (scripts/setup web-test)"
  exit 77
fi
for file in index.html quafflin.js quafflin.wasm; do
  if [ ! -f "$page/$file" ]; then
    echo "SKIP: the web page is not built: $page/$file is missing (make web)"
    exit 77
  fi
done
exec node "$here/$script" "$page" "$sim" "$chromium"
