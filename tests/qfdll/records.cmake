# Data files, records, the B-tree index and the page cache.
list(APPEND QF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp)
list(APPEND QF_TEST_LINKS kvqf16)
list(APPEND QF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp)
list(APPEND QF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/abime_test.cpp)
