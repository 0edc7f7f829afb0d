# velmor_add_test(NAME SOURCES ... LIBS ...)
# One GoogleTest executable registered as one ctest entry, with the shared
# main of tests/common. GUI tests run on the offscreen platform; every test
# gets its own suite root (VELMOR_HOME) under the build tree.
function(velmor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/main.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets GTest::gtest GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMOR_HOME=${CMAKE_BINARY_DIR}/testhome/${name};VELMOR_BIN=${CMAKE_BINARY_DIR}/bin;${VELMOR_SANITIZER_ENV}"
    TIMEOUT 900)
endfunction()
