# Client registry, command entry, library names, memory blocks, messages,
# pump and cells.
list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ins_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mem_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports_test.cpp)
list(APPEND CORE_TEST_LINKS kvcore16 kvnames16)
