# Tests of the file primitives, the file layer and the containers.
if(TARGET kvnames16)
  list(APPEND CORE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dosprim_test.cpp)
  list(APPEND CORE_TEST_LINKS kvdosprim16 kvdosutil16 kvnames16)
endif()
if(TARGET kvfiles16)
  list(APPEND CORE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fic_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mtf_test.cpp)
  list(APPEND CORE_TEST_LINKS kvfiles16 kvcore16)
endif()

# The service library beside the tests, and one that lacks a name.
add_library(KVFICBAD SHARED ${CMAKE_CURRENT_LIST_DIR}/dosprim_testlib.cpp)
set_target_properties(KVFICBAD PROPERTIES PREFIX "" OUTPUT_NAME KVFICBAD)
function(kv_files_test_needs)
  if(TARGET core_tests)
    add_dependencies(core_tests KVFIC416 KVFICBAD)
  endif()
endfunction()
cmake_language(DEFER CALL kv_files_test_needs)

# The container reader's fuzz target: a libFuzzer target with clang and
# KV_LIBFUZZER, else a driver that mutates seeds for a bounded time.
if(TARGET kvfiles16)
  add_executable(mtf_fuzz ${CMAKE_CURRENT_LIST_DIR}/mtf_fuzz.cpp ${CMAKE_SOURCE_DIR}/deliverables/segment.cpp)
  target_compile_definitions(mtf_fuzz PRIVATE KV_LIBRARY_NAME="KVFUZZ")
  target_link_libraries(mtf_fuzz PRIVATE kvfiles16 kvcore16 kvdosprim16 kvdosutil16 kvnames16 kvwin)
  kv_fuzz_test(mtf_fuzz INSTRUMENT kvfiles16 kvdosprim16 kvdosutil16 LIBFUZZER -max_total_time=5 DRIVER --seconds 5
               TIMEOUT 20)
endif()
