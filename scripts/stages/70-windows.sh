# xsub.dll cross-built with MinGW-w64 for 64-bit and 32-bit Windows: both export tables hold
# exactly the plain names, both DLLs import only system DLLs, and each build's tests (unit tests
# and a host that loads the DLL) run under Wine. Wine now and then fails to start a process on a
# loaded machine ("ShellExecuteEx failed: Internal error", CreateProcess error 1359) before the
# test runs at all, so the windows test presets run a failed test once more; the same tests run
# natively, without a second chance, in the other stages.
set -euo pipefail
scripts/with-wine cmake --workflow --preset windows-x64
scripts/with-wine cmake --workflow --preset windows-x86
