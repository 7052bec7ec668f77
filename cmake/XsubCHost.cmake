# C programs that use the library: the examples and the ABI tests' hosts.

# Links a C program against the library. A sanitized library built by clang leaves the sanitizer's
# runtime to the program, and clang puts the runtime's C++ half in only when it links a program
# as C++; the library is C++ and calls into that half (UBSan's check of the type of a function
# called through a pointer), so such a host is linked as C++. Its code is still plain C.
function(xsub_link_c_host target)
  target_link_libraries(${target} PRIVATE xsub::xsub)
  if(XSUB_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  endif()
endfunction()
