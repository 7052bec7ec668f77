# Installs the build into WORK/staged, moves it to WORK/prefix and checks the library's names.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/staged --config ${CONFIG}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(RENAME ${WORK}/staged ${WORK}/prefix)

set(lib ${WORK}/prefix/${LIBDIR})
set(real libxsub.so.${VERSION})
if(NOT EXISTS ${lib}/${real} OR IS_SYMLINK ${lib}/${real})
  message(FATAL_ERROR "${real} is missing or not a regular file")
endif()
foreach(link libxsub.so.${SOVERSION} libxsub.so)
  if(NOT IS_SYMLINK ${lib}/${link})
    message(FATAL_ERROR "${link} is not a symbolic link")
  endif()
  file(REAL_PATH ${lib}/${link} target)
  get_filename_component(target ${target} NAME)
  if(NOT target STREQUAL real)
    message(FATAL_ERROR "${link} leads to ${target}, not ${real}")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${lib}/${real} OUTPUT_VARIABLE dynamic)
string(REGEX MATCH "\\(SONAME\\)[^\n]*\\[([^]]*)\\]" soname_line "${dynamic}")
if(NOT CMAKE_MATCH_1 STREQUAL "libxsub.so.${SOVERSION}")
  message(FATAL_ERROR "SONAME is '${CMAKE_MATCH_1}', not libxsub.so.${SOVERSION}")
endif()

# The reducer ships what hosts call and nothing the benchmark alone uses.
file(GLOB reduce_library ${lib}/libxsub_reduce.*)
if(NOT reduce_library)
  message(FATAL_ERROR "libxsub_reduce is not installed")
endif()
execute_process(COMMAND ${NM} -C --defined-only ${reduce_library} OUTPUT_VARIABLE reduce_names
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${reduce_library}")
endif()
if(reduce_names MATCHES "Exhaustive")
  message(FATAL_ERROR "${reduce_library} holds the exhaustive search, which only the benchmark uses")
endif()

set(tool_files)
if(EXISTS ${WORK}/prefix/bin/xsub)
  # The tool brings its manual page and its completion.
  set(tool_files share/man/man1/xsub.1 share/bash-completion/completions/xsub)
endif()
foreach(file ${INCLUDEDIR}/xsub.h ${INCLUDEDIR}/xsub.hpp ${INCLUDEDIR}/xsub_packet.h
             ${INCLUDEDIR}/xsub/result.hpp ${INCLUDEDIR}/xsub/index_rows.hpp
             ${INCLUDEDIR}/xsub/reduce.hpp ${tool_files}
             ${LIBDIR}/cmake/xsub/xsubConfig.cmake
             ${LIBDIR}/cmake/xsub/xsubConfigVersion.cmake ${LIBDIR}/pkgconfig/xsub.pc)
  if(NOT EXISTS ${WORK}/prefix/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
foreach(file ${LIBDIR}/pkgconfig/xsub.pc ${LIBDIR}/cmake/xsub/xsubTargets.cmake)
  file(READ ${WORK}/prefix/${file} text)
  if(text MATCHES "staged")
    message(FATAL_ERROR "${file} names the prefix it was installed to:\n${text}")
  endif()
endforeach()

# The tool, when built, runs from the moved tree as it runs where it was installed: through its
# run path, or, built without one for a prefix the loader searches (as the Debian packages are),
# with the moved library folder named to the loader the way that prefix would be searched.
if(EXISTS ${WORK}/prefix/${BINDIR}/xsub)
  execute_process(COMMAND ${READELF} -d ${WORK}/prefix/${BINDIR}/xsub OUTPUT_VARIABLE tool_dynamic)
  set(loader_path)
  if(NOT tool_dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
    set(loader_path LD_LIBRARY_PATH=${lib})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${loader_path} ${WORK}/prefix/${BINDIR}/xsub --help
                  RESULT_VARIABLE result OUTPUT_VARIABLE usage ERROR_VARIABLE usage)
  if(NOT result EQUAL 0 OR NOT usage MATCHES "usage: xsub encode")
    message(FATAL_ERROR "the installed xsub does not run from the moved tree:\n${usage}")
  endif()
endif()
