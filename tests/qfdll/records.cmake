# Data files, records, the B-tree index and the page cache.
list(APPEND QF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp)
list(APPEND QF_TEST_LINKS kvqf16)
list(APPEND QF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp)
list(APPEND QF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/abime_test.cpp)

# The engine on damaged index files: a bounded driver run as a test (or,
# with KV_LIBFUZZER under clang, a libFuzzer target run for the same time).
function(kv_qf_ndx_fuzz)
  add_executable(qfdll_ndx_fuzz ${CMAKE_CURRENT_LIST_DIR}/ndx_fuzz.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/segment.cpp)
  target_link_libraries(qfdll_ndx_fuzz PRIVATE kvqf16 kvwin)
  kv_fuzz_test(qfdll_ndx_fuzz INSTRUMENT kvqf16 LIBFUZZER -max_total_time=5 ${CMAKE_CURRENT_BINARY_DIR}/ndx_corpus
               DRIVER 5 TIMEOUT 60)
endfunction()
cmake_language(DEFER CALL kv_qf_ndx_fuzz)
