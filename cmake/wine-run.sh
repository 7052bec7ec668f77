#!/bin/sh
# CTest's emulator for the Windows test programs. It needs the session that scripts/with-wine
# prepares: a Wine started here would leave its server holding CTest's output pipe.
if [ -z "${XSUB_WINE_SESSION:-}" ]; then
  echo "wine-run.sh: run the Windows tests inside scripts/with-wine," \
    "e.g. scripts/with-wine ctest --preset windows-x64" >&2
  exit 2
fi
wine "$@"
status=$?
# A program that dies of an exception takes its buffered output along; say at least how it ended.
[ "$status" -eq 0 ] || echo "wine-run.sh: $1 ended with status $status" >&2
exit "$status"
