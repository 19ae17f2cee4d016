list(APPEND SB_LIB_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/lib_test.cpp)

# The library the outside-call tests load, beside the test program.
add_library(sbtestcible SHARED ${CMAKE_CURRENT_LIST_DIR}/lib_dll_cible.cpp)
set_target_properties(sbtestcible PROPERTIES PREFIX "" OUTPUT_NAME SBTCIBLE)
function(kv_sb_lib_tests)
  add_dependencies(sb_tests sbtestcible)
endfunction()
cmake_language(DEFER CALL kv_sb_lib_tests)
