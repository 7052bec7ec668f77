# Source layout: clang-format clean, no tabs or trailing whitespace.
set -euo pipefail
files=$(git ls-files '*.h' '*.cc' '*.c' '*.hpp')
clang-format --dry-run --Werror $files
if grep -nP '\t| +$' $files; then
  echo "tabs or trailing whitespace above"
  exit 1
fi
