# velmor_add_test(NAME SOURCES... LIBS ...)
# One GoogleTest executable registered as one ctest entry. GUI tests run on the
# offscreen platform; every test gets its own suite root under the build tree.
function(velmor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMOR_HOME=${CMAKE_BINARY_DIR}/testhome/${name};VELMOR_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600)
endfunction()
