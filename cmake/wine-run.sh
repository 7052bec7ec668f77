#!/bin/sh
# CTest's emulator for the Windows test programs. It needs the session that scripts/with-wine
# prepares: a Wine started here would leave its server holding CTest's output pipe.
if [ -z "${XSUB_WINE_SESSION:-}" ]; then
  echo "wine-run.sh: run the Windows tests inside scripts/with-wine," \
    "e.g. scripts/with-wine ctest --preset windows-x64" >&2
  exit 2
fi
exec wine "$@"
