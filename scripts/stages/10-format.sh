# Source layout: clang-format clean, no tabs or trailing whitespace.
set -euo pipefail
# The files under version control in a checkout; the same files, less the build trees, in a plain
# copy of the sources.
if [[ -e .git ]] && command -v git >/dev/null; then
  files=$(git ls-files '*.h' '*.cc' '*.c' '*.hpp')
else
  files=$(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o -type f \
    \( -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)
fi
clang-format --dry-run --Werror $files
if grep -nP '\t| +$' $files; then
  echo "tabs or trailing whitespace above"
  exit 1
fi
