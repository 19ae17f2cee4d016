# Data files and records, the B-tree index, the page cache and their exports.
list(APPEND QF_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/qff_es.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_chargement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_fichier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qff_exports.cpp)
