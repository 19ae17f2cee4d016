# Locks, memo files, the journal, transactions, key search and browsing.
list(APPEND QF_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/qff_verrou.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_memo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_trans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_recherche.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_appels.cpp)
