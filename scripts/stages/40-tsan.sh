# The threading tests under ThreadSanitizer, with the library instrumented too.
set -euo pipefail
cmake --workflow --preset tsan
