# Object spaces, saved object-space files and LZW packing.
list(APPEND CORE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dyn_test.cpp ${CMAKE_CURRENT_LIST_DIR}/lzw_test.cpp)
list(APPEND CORE_TEST_LINKS kvdyn16 kvfiles16 kvcore16)

# The loader and the unpacker on mutated files: a bounded random-mutation
# driver run as a test (or, with KV_LIBFUZZER under clang, a libFuzzer
# target run for the same bounded time).
add_executable(core_dyn_fuzz ${CMAKE_CURRENT_LIST_DIR}/dyn_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/support/segment.cpp)
target_link_libraries(core_dyn_fuzz PRIVATE kvdyn16 kvfiles16 kvcore16 kvwin)
kv_fuzz_test(core_dyn_fuzz INSTRUMENT kvdyn16 kvlzw16 LIBFUZZER -max_total_time=15 DRIVER 15 TIMEOUT 60)
