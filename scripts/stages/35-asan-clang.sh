# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer once more, built by clang:
# its checks differ from gcc's (calls through a function pointer of the wrong type, for one), and
# so does how it links their runtime into C programs.
set -euo pipefail
cmake --workflow --preset asan-clang
