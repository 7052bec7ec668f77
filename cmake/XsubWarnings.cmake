# Warnings for the project's own targets, built by gcc or clang (MinGW-w64's gcc for Windows).
function(xsub_target_warnings target)
  # In C++, clang's -Wconversion also flags changes of signedness, which gcc's leaves alone: the
  # code is held to the stricter of the two.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow)
  if(XSUB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
