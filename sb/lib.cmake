# The general function library of the interpreter.
list(APPEND SB_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lib_appel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_chaine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_disque.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_divers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_fichier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_memoire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_nombre.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_port.cpp)
