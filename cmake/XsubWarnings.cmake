# Warnings for the project's own targets, built by gcc or clang (MinGW-w64's gcc for Windows).
function(xsub_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow
    # In C++, gcc's -Wconversion leaves changes of signedness alone and clang's includes them;
    # the code is written to gcc's, so both compilers hold it to the same set.
    $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wno-sign-conversion>)
  if(XSUB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
