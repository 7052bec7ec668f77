# The pytest suite, run by the interpreter the module was built for, on the build tree's package.
# In a sanitized build the sanitizer's runtime is loaded into the interpreter first, so that the
# hostile-input tests run the module's C++ under it.
set(XSUB_PYTEST_OPTIONS -q -p no:cacheprovider)
set(XSUB_PYTHON_TEST_ENVIRONMENT
    PYTHONPATH=${CMAKE_CURRENT_BINARY_DIR}
    PYTHONDONTWRITEBYTECODE=1
    XSUB_TRACK_FIXTURES=${PROJECT_SOURCE_DIR}/tests/track/fixtures)
# The tool, where it is built, so that both faces convert the same inputs in one test.
if(TARGET xsub_cli)
  list(APPEND XSUB_PYTHON_TEST_ENVIRONMENT XSUB_TOOL=$<TARGET_FILE:xsub_cli>)
endif()
if(XSUB_SANITIZE MATCHES "address")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(XSUB_SANITIZER_RUNTIMES libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
  else()
    set(XSUB_SANITIZER_RUNTIMES libasan.so)
    if(XSUB_SANITIZE MATCHES "undefined")
      list(APPEND XSUB_SANITIZER_RUNTIMES libubsan.so)
    endif()
  endif()
  set(XSUB_PRELOAD)
  foreach(runtime IN LISTS XSUB_SANITIZER_RUNTIMES)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND XSUB_PRELOAD ${path})
  endforeach()
  list(JOIN XSUB_PRELOAD ":" XSUB_PRELOAD)
  # The interpreter's own allocations live until exit by design: leaks are not looked for. Its
  # objects come from malloc one by one rather than from its arenas, so that a read past a bytes
  # object or an array is a read past a block the sanitizer sees.
  list(APPEND XSUB_PYTHON_TEST_ENVIRONMENT LD_PRELOAD=${XSUB_PRELOAD} PYTHONMALLOC=malloc
       ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
       UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)
  # The sanitizer's report is written to the process's stderr, which pytest would otherwise
  # hold back with the test's output and lose when the report aborts the run.
  list(APPEND XSUB_PYTEST_OPTIONS --capture=sys)
endif()
add_test(NAME python
  COMMAND ${Python3_EXECUTABLE} -m pytest ${XSUB_PYTEST_OPTIONS} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set_tests_properties(python PROPERTIES LABELS python ENVIRONMENT "${XSUB_PYTHON_TEST_ENVIRONMENT}")
