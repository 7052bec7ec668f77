# xsub.dll cross-built with MinGW-w64 for 64-bit and 32-bit Windows: both export tables hold
# exactly the plain names, both DLLs import only system DLLs, and each build's tests (unit tests
# and a host that loads the DLL) run under Wine.
set -euo pipefail
scripts/with-wine cmake --workflow --preset windows-x64
scripts/with-wine cmake --workflow --preset windows-x86
