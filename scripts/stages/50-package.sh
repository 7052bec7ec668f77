# The library's ABI against the committed baseline, in a build with debug info (abidiff reads
# types from it). Installing and building hosts against the package runs with the release tests.
set -euo pipefail
if ! command -v abidiff >/dev/null; then
  echo "abidiff is missing: apt-get install abigail-tools"
  exit 1
fi
cmake --workflow --preset package
