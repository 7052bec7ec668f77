# Builds the host in SOURCE/consumers/CONSUMER against the moved install tree and runs it.
set(prefix ${WORK}/prefix)
set(build ${WORK}/${CONSUMER})
file(REMOVE_RECURSE ${build})
file(MAKE_DIRECTORY ${build})

function(Run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

if(NOT CONSUMER STREQUAL "pkg_config")
  Run(${CMAKE_COMMAND} -S ${SOURCE}/consumers/${CONSUMER} -B ${build} -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release)
  Run(${CMAKE_COMMAND} --build ${build})
  # The imported target carries the library's directory into the host's run path.
  Run(${build}/consumer)
else()
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} "")
  Run(pkg-config --modversion xsub)
  string(STRIP "${output}" version)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config reports version ${version}, not ${VERSION}")
  endif()
  Run(pkg-config --cflags --libs xsub)
  separate_arguments(flags UNIX_COMMAND "${output}")
  Run(${C_COMPILER} -std=c99 -Wall -Werror ${SOURCE}/consumers/pkg_config/consumer.c ${flags}
      -o ${build}/consumer)
  Run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${build}/consumer)
endif()
# Each host encodes a 4 x 2 picture; the track host's goes through the reducer, which codes it
# in one byte less.
set(expected "^packet of 56 bytes")
if(CONSUMER STREQUAL "track")
  set(expected "^packet of 55 bytes from a track of 1\n")
endif()
if(NOT output MATCHES "${expected}")
  message(FATAL_ERROR "unexpected output from the host:\n${output}")
endif()
message(STATUS "${output}")
