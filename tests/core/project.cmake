# Project layer, code location, memory zones and sorting.
list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/prj_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tri_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zon_test.cpp)
list(APPEND CORE_TEST_LINKS kvproject16)
