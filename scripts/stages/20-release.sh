# The optimised build, every test.
set -euo pipefail
cmake --workflow --preset release
