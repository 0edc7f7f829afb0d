# VELMOR_SANITIZE: every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the program that hit it.
# VELMOR_FUZZ (clang only, implies VELMOR_SANITIZE): the code is also
# instrumented for libFuzzer and the targets of tests/fuzz are built, so
# one build folder serves both the sanitized tests and the fuzzers.
option(VELMOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELMOR_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(VELMOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMOR_FUZZ needs clang (CXX=clang++-14)")
  endif()
  set(VELMOR_SANITIZE ON CACHE BOOL "" FORCE)
endif()

if(VELMOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(VELMOR_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  # What the tests (and the server processes they start) run under: leaks
  # of the system libraries listed in the suppression file are known. The
  # host and the module library it loads each link the same static
  # libraries, so their identical globals exist twice: only copies that
  # differ in size are reported.
  set(VELMOR_SANITIZER_ENV
      "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:detect_odr_violation=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/fuzz/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
