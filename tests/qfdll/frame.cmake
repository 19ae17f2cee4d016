# Instances and the call frame, error texts, file location, the analysis
# reader, key images; most tests bind the built engine by name.
option(KV_LIBFUZZER "Build the analysis reader fuzz target with libFuzzer (clang)" OFF)
list(APPEND QF_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errtext_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/location_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kvd_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyimage_test.cpp)
list(APPEND QF_TEST_LINKS kvqf16)

function(kv_qf_frame_tests)
  add_dependencies(qfdll_tests KVQF416 KVQF432)
  # The analysis reader on mutated analyses: a bounded random-mutation
  # driver run as a test (or, with KV_LIBFUZZER under clang, a libFuzzer
  # target run for the same bounded time).
  add_executable(qfdll_kvd_fuzz ${CMAKE_CURRENT_LIST_DIR}/kvd_fuzz.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/segment.cpp
                 ${CMAKE_SOURCE_DIR}/fixtures/lib/kvd.cpp ${CMAKE_SOURCE_DIR}/fixtures/commands.cpp)
  target_include_directories(qfdll_kvd_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/fixtures)
  target_link_libraries(qfdll_kvd_fuzz PRIVATE kvqf16 kvwin)
  if(KV_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The engine's archive carries the fuzzer's coverage too, so that the
    # fuzzer sees the reader's edges (a build folder for the fuzz targets).
    target_compile_options(kvqf16 PRIVATE -fsanitize=fuzzer-no-link)
    target_compile_definitions(qfdll_kvd_fuzz PRIVATE KV_LIBFUZZER=1)
    target_compile_options(qfdll_kvd_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(qfdll_kvd_fuzz PRIVATE -fsanitize=fuzzer)
    add_test(NAME qfdll_kvd_fuzz COMMAND qfdll_kvd_fuzz -max_total_time=5 ${CMAKE_CURRENT_BINARY_DIR}/kvd_corpus)
  else()
    add_test(NAME qfdll_kvd_fuzz COMMAND qfdll_kvd_fuzz 5)
  endif()
  set_tests_properties(qfdll_kvd_fuzz PROPERTIES TIMEOUT 60)
endfunction()
cmake_language(DEFER CALL kv_qf_frame_tests)
