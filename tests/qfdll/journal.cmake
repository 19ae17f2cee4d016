# Locks, memo files, the journal, transactions, key search and browsing.
list(APPEND QF_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/journal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fiabilite_test.cpp)
list(APPEND QF_TEST_LINKS kvqf16)
