# quarn_add_test(NAME SOURCES... [LIBS ...]): one GoogleTest program, registered with CTest
# as one test (natively and under Wine alike).
function(quarn_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  # A hung window or device must fail the run, not stall it.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
