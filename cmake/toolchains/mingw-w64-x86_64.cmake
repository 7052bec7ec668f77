# Cross-builds the 64-bit Windows DLL with MinGW-w64: cmake --preset windows-x64
set(XSUB_MINGW_TRIPLE x86_64-w64-mingw32)
set(XSUB_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
