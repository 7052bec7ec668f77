# xsub.dll cross-built with MinGW-w64 for 64-bit and 32-bit Windows: both export tables hold
# exactly the plain names and both DLLs import only system DLLs; the 64-bit build's tests
# (unit tests and a host that loads the DLL) run under Wine.
set -euo pipefail
cmake --workflow --preset windows-x86
scripts/with-wine cmake --workflow --preset windows-x64
