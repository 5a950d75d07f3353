# Test helpers. Tests are GoogleTest programs run by CTest; benchmarks use Google Benchmark
# and are built, not run, by CTest.
if(NOT MRV_BUILD_TESTS)
  return()
endif()
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)

# mrv_add_test(<name> SOURCES <file>... [LIBS <lib>...] [VULKAN] [SERIAL] [TIMEOUT <s>] [LABELS <l>...])
#   VULKAN: the test runs on lavapipe (VK_ICD_FILENAMES points at it).
#   SERIAL: CTest runs it alone, for a test that weighs CPU time against the same run's (the
#   ring reader's short spin for the next message grows with a loaded machine's waits).
#   Tests that need a window start their own X server through tests/support (XvfbDisplay).
function(mrv_add_test name)
  cmake_parse_arguments(T "VULKAN;SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} mrv_test_support GTest::gtest GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "MRV_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if(MRV_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/sanitizer_setup.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/sanitizer_setup.cpp PROPERTIES COMPILE_DEFINITIONS
      "MRV_SANITIZER_SUPPRESSIONS=\"${CMAKE_SOURCE_DIR}/tests/sanitizer_suppressions.txt\"")
    # The libraries the loader and SDL open call this dlclose, not the C library's.
    target_link_options(${name} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
  if(T_VULKAN)
    list(APPEND env "VK_ICD_FILENAMES=${MRV_LAVAPIPE_ICD}")
    list(APPEND T_LABELS vulkan)
  endif()
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  # NO_PRETTY_VALUES: a parameterised test is named by its name generator alone, without
  # gtest's "# GetParam() = ..." (which may print a case's bytes, pointers and all), so
  # that ctest -R takes the name a run prints.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} RUN_SERIAL ${serial})
  # A list given to gtest_discover_tests as a property keeps only its first element: the
  # environment and the labels reach the discovered tests through a script of their own,
  # which CTest reads after the one that lists them.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
                      "    ENVIRONMENT [==[${env}]==] LABELS [==[${T_LABELS}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# mrv_add_benchmark(<name> SOURCES <file>... [LIBS <lib>...])
function(mrv_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} mrv_test_support benchmark::benchmark)
endfunction()

# mrv_add_fuzz(<name> SECONDS <s> SOURCES <file>... [HEADERS <file>...] [FLAGS <flag>...]
#              [ARGS <arg>...])
#   A libFuzzer target built with Debian's clang beside the g++ build (skipped, with a
#   warning, without clang), run by CTest for <s> seconds. Sources are whole files, compiled
#   with AddressSanitizer and UBSan; HEADERS only trigger rebuilds; FLAGS go to clang after
#   the sources (include folders, libraries); ARGS go to the fuzzer's run (-max_len=...).
find_program(MRV_CLANGXX NAMES clang++ clang++-14)
# The settings store with the OS layer's log and files under it: whole sources for fuzz targets
# of code that reads settings.
set(MRV_FUZZ_SETTINGS_SOURCES
    ${CMAKE_SOURCE_DIR}/config/mrvcfg.cpp
    ${CMAKE_SOURCE_DIR}/config/ini.cpp
    ${CMAKE_SOURCE_DIR}/config/key_table.cpp
    ${CMAKE_SOURCE_DIR}/platform/os/log.cpp
    ${CMAKE_SOURCE_DIR}/platform/os/atomic_file.cpp
    ${CMAKE_SOURCE_DIR}/platform/os/read_file.cpp
    ${CMAKE_SOURCE_DIR}/platform/os/folders.cpp)
function(mrv_add_fuzz name)
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;HEADERS;FLAGS;ARGS" ${ARGN})
  if(NOT MRV_CLANGXX)
    message(WARNING "clang++ not found: the fuzzer ${name} is not built")
    return()
  endif()
  set(bin ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${bin}
    COMMAND ${MRV_CLANGXX} -std=c++20 -O1 -g -fno-omit-frame-pointer
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -DVK_NO_PROTOTYPES
            ${MRV_WERROR_FLAG}
            -I${CMAKE_SOURCE_DIR} ${F_SOURCES} ${F_FLAGS} -o ${bin}
    DEPENDS ${F_SOURCES} ${F_HEADERS}
    COMMENT "Building the fuzzer ${name} with clang"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS ${bin})
  # The code under test logs to standard error, which is closed; the sanitizers' reports go
  # to <name>.asan.<pid> / <name>.ubsan.<pid> and a failing input to <name>-crash-... beside
  # the binary. The per-input limit is generous: a loaded machine can starve one run for
  # seconds, and a real hang still shows.
  add_test(NAME ${name}
    COMMAND ${bin} -max_total_time=${F_SECONDS} -close_fd_mask=2 -rss_limit_mb=4096 -timeout=60
            -artifact_prefix=${bin}- ${F_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=log_path=${bin}.asan;UBSAN_OPTIONS=log_path=${bin}.ubsan:print_stacktrace=1")
endfunction()
