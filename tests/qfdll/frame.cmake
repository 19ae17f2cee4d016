# Instances and the call frame, error texts, file location, the analysis
# reader, key images; most tests bind the built engine by name.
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
  # The engine's archive carries the fuzzer's coverage too, so that the
  # fuzzer sees the reader's edges (a build folder for the fuzz targets).
  kv_fuzz_test(qfdll_kvd_fuzz INSTRUMENT kvqf16 LIBFUZZER -max_total_time=5 ${CMAKE_CURRENT_BINARY_DIR}/kvd_corpus
               DRIVER 5 TIMEOUT 60)
endfunction()
cmake_language(DEFER CALL kv_qf_frame_tests)
