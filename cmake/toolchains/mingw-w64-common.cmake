# Shared by the MinGW-w64 toolchain files: set XSUB_MINGW_TRIPLE first, then include this.
# Debian's -posix compilers, since std::thread and std::mutex need the POSIX thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${XSUB_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${XSUB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XSUB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${XSUB_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${XSUB_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for the target's PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${XSUB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) goes inside each binary, so the DLL
# and the test programs import nothing but the system's DLLs and run from any folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The test programs run under Wine (32-bit ones need Debian's wine32:i386 beside wine64), inside
# the session that scripts/with-wine prepares.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
