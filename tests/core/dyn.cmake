# Object spaces, saved object-space files and LZW packing.
list(APPEND CORE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dyn_test.cpp ${CMAKE_CURRENT_LIST_DIR}/lzw_test.cpp)
list(APPEND CORE_TEST_LINKS kvdyn16 kvfiles16 kvcore16)

# The loader and the unpacker on mutated files: a bounded random-mutation
# driver run as a test (or, with KV_LIBFUZZER under clang, a libFuzzer
# target run for the same bounded time).
option(KV_LIBFUZZER "Build the fuzz targets with libFuzzer (clang)" OFF)
add_executable(core_dyn_fuzz ${CMAKE_CURRENT_LIST_DIR}/dyn_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/support/segment.cpp)
target_link_libraries(core_dyn_fuzz PRIVATE kvdyn16 kvfiles16 kvcore16 kvwin)
if(KV_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_definitions(core_dyn_fuzz PRIVATE KV_LIBFUZZER=1)
  target_compile_options(core_dyn_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(core_dyn_fuzz PRIVATE -fsanitize=fuzzer)
  target_compile_options(kvdyn16 PRIVATE -fsanitize=fuzzer-no-link)  # coverage of the code under test
  target_compile_options(kvlzw16 PRIVATE -fsanitize=fuzzer-no-link)
  add_test(NAME core_dyn_fuzz COMMAND core_dyn_fuzz -max_total_time=15)
else()
  add_test(NAME core_dyn_fuzz COMMAND core_dyn_fuzz 15)
endif()
set_tests_properties(core_dyn_fuzz PROPERTIES TIMEOUT 60)
