# The general function library of the interpreter.
list(APPEND SB_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/lib_appel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_chaine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_dessin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_disque.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_divers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_dll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_fichier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_imprime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_graphique.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_memoire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_nombre.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_ole.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_systeme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lib_trace.cpp)

# Outside-library calls go through libffi (Debian's libffi-dev); the module
# targets exist once this folder's list is done.
find_library(KV_FFI_LIB ffi REQUIRED)
find_path(KV_FFI_INCLUDE ffi.h PATH_SUFFIXES x86_64-linux-gnu REQUIRED)
function(kv_sb_lib_ffi)
  foreach(t kvsb16 kvsb32)
    target_link_libraries(${t} PUBLIC ${KV_FFI_LIB})
    target_include_directories(${t} PRIVATE ${KV_FFI_INCLUDE})
  endforeach()
endfunction()
cmake_language(DEFER CALL kv_sb_lib_ffi)
# The deliverables take the module archives whole, not their links: they
# get the library themselves once they exist (at the end of the top level).
function(kv_sb_lib_ffi_livrables)
  foreach(t KVEXE416 KVEXE432)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE ${KV_FFI_LIB})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_sb_lib_ffi_livrables)
