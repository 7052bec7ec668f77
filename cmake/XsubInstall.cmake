# Installs what a host builds against: the headers, the shared library with its SONAME link, a
# pkg-config file and a CMake package exporting xsub::xsub. Every path in the pkg-config file and
# the CMake package is relative to the file itself, so an installed tree stays usable when moved.
include(CMakePackageConfigHelpers)

# xsub::cxx is xsub::xsub for C++ hosts: the same library, plus the C++20 that xsub.hpp needs
# (std::span), so that a host built with its compiler's default standard still compiles the
# header. C hosts link xsub::xsub, which asks nothing of their compiler.
add_library(xsub_cxx INTERFACE)
add_library(xsub::cxx ALIAS xsub_cxx)
target_link_libraries(xsub_cxx INTERFACE xsub)
target_compile_features(xsub_cxx INTERFACE cxx_std_20)
set_target_properties(xsub_cxx PROPERTIES EXPORT_NAME cxx)

set(XSUB_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/xsub)
set(XSUB_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS xsub xsub_cxx xsub_reduce EXPORT xsubTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${XSUB_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# xsub.hpp and the reducer's header share xsub/result.hpp; xsub.hpp packs and spreads pixels with
# xsub/index_rows.hpp.
install(FILES ${PROJECT_SOURCE_DIR}/include/xsub/result.hpp
  ${PROJECT_SOURCE_DIR}/include/xsub/index_rows.hpp
  ${PROJECT_SOURCE_DIR}/include/xsub/reduce.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xsub)

install(EXPORT xsubTargets NAMESPACE xsub:: DESTINATION ${XSUB_CMAKE_PACKAGE_DIR})

# The calls that find, in a host, every imported target the given targets link (the package's
# config file runs them before it defines xsub::track), read off the targets themselves so that
# a dependency added to the track library is found here without a second list: a pkg-config
# target by the modules it was made of, any other Name::target by find_package(Name).
function(xsub_track_dependencies variable)
  set(calls "")
  foreach(target IN LISTS ARGN)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^PkgConfig::(.+)$")
        set(prefix ${CMAKE_MATCH_1})
        # pkg_check_modules keeps what it was asked for in the cache under this name.
        set(modules ${__pkg_config_arguments_${prefix}})
        list(REMOVE_ITEM modules REQUIRED QUIET IMPORTED_TARGET GLOBAL NO_CMAKE_PATH
             NO_CMAKE_ENVIRONMENT_PATH)
        if(NOT modules)
          message(FATAL_ERROR "${target} links ${link}: its pkg-config modules are not known")
        endif()
        list(JOIN modules " " modules)
        list(APPEND calls "xsub_find_pkg_config(${prefix} ${modules})")
      elseif(link MATCHES "^([A-Za-z0-9_]+)::" AND NOT CMAKE_MATCH_1 STREQUAL "xsub")
        list(APPEND calls "xsub_find_package(${CMAKE_MATCH_1})")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES calls)
  list(JOIN calls "\n  " calls)
  set(${variable} "${calls}" PARENT_SCOPE)
endfunction()

# The track library, xsub::track, with the PNG code it is built on, in an export set of its own:
# a host that finds the package without libass, pugixml or libpng still gets the rest.
if(TARGET xsub_track)
  set_target_properties(xsub_track PROPERTIES EXPORT_NAME track)
  set_target_properties(xsub_png PROPERTIES EXPORT_NAME png)
  install(TARGETS xsub_track xsub_png EXPORT xsubTrackTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/xsub/track.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xsub)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/xsub/track/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xsub/track FILES_MATCHING PATTERN "*.hpp")
  install(EXPORT xsubTrackTargets NAMESPACE xsub:: DESTINATION ${XSUB_CMAKE_PACKAGE_DIR})
  xsub_track_dependencies(XSUB_TRACK_DEPENDENCIES xsub_track xsub_png)
endif()
configure_package_config_file(cmake/xsubConfig.cmake.in
  ${PROJECT_BINARY_DIR}/xsubConfig.cmake
  INSTALL_DESTINATION ${XSUB_CMAKE_PACKAGE_DIR})
# The major version is the ABI's: a host asking for 1.x accepts any 1.y but never 2.0.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/xsubConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/xsubConfig.cmake ${PROJECT_BINARY_DIR}/xsubConfigVersion.cmake
  DESTINATION ${XSUB_CMAKE_PACKAGE_DIR})

function(xsub_pc_path variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${XSUB_PKGCONFIG_DIR}")
  set(XSUB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  # The prefix seen from the pkg-config folder, e.g. ../.. from lib/pkgconfig.
  set(XSUB_PC_UP .)
  cmake_path(RELATIVE_PATH XSUB_PC_UP BASE_DIRECTORY ${XSUB_PKGCONFIG_DIR})
  cmake_path(NORMAL_PATH XSUB_PC_UP)
  set(XSUB_PC_PREFIX "\${pcfiledir}/${XSUB_PC_UP}")
endif()
xsub_pc_path(XSUB_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
xsub_pc_path(XSUB_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(cmake/xsub.pc.in ${PROJECT_BINARY_DIR}/xsub.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/xsub.pc DESTINATION ${XSUB_PKGCONFIG_DIR})
