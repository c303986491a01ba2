# GoogleTest from Debian's source package, built with whichever compiler this
# build uses (mingw for the Windows tests, clang/gcc for the native ones).
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(VEXA_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
add_subdirectory(${VEXA_GTEST_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# vexa_add_test(NAME SOURCES... [LIBS libs...])
# One CTest test per GoogleTest program. On the Windows build CTest runs it
# through scripts/wine-exec (the toolchain's emulator), so it only runs inside a
# throwaway prefix made by scripts/with-wine-prefix.
function(vexa_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no
           WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endfunction()

# vexa_add_fuzzer(NAME SOURCES... LIBS libs...) - libFuzzer target; its seed
# corpus lives in tests/fuzz/corpus/NAME.
function(vexa_add_fuzzer name)
  if(NOT VEXA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
