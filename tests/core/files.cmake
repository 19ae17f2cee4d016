# Tests of the file primitives, the file layer and the containers.
if(TARGET kvnames16)
  list(APPEND CORE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dosprim_test.cpp)
  list(APPEND CORE_TEST_LINKS kvdosprim16 kvdosutil16 kvnames16)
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
