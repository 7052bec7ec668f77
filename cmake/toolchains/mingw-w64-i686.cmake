# Cross-builds the 32-bit Windows DLL with MinGW-w64: cmake --preset windows-x86
set(XSUB_MINGW_TRIPLE i686-w64-mingw32)
set(XSUB_MINGW_PROCESSOR X86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
