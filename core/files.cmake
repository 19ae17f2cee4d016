# File primitives (the DOS form and the binding of the 32-bit file service),
# the file layer and the meta-file containers.

# What the DOS form of the primitives shares with the 32-bit service.
kv_module(kvdosutil
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dosprim_util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fsel.cpp
  INTO KVEXE416 KVEXE432 KVQF416 KVQF432 KVFIC416)

kv_module(kvdosprim
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dosprim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dosprim_drive.cpp
  LINKS kvdosutil
  INTO KVEXE416 KVEXE432 KVQF416 KVQF432)
# The binding names its library from the name table (kvnames, declared with
# the registry after this file).
target_link_libraries(kvdosprim16 PUBLIC kvnames16)
target_link_libraries(kvdosprim32 PUBLIC kvnames32)
# The Win32 form calls the service directly.
target_link_libraries(kvdosprim32 PUBLIC kvwf32)

# The file layer reports through the message layer (kvcore, declared with
# the registry after this file): it is built once that is there.
function(kv_files_layer)
  if(TARGET kvcore16)
    kv_module(kvfiles
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/fic.cpp
        ${CMAKE_CURRENT_LIST_DIR}/fic_ops.cpp
        ${CMAKE_CURRENT_LIST_DIR}/mtf.cpp
        ${CMAKE_CURRENT_LIST_DIR}/mtf_exe.cpp
      LINKS kvdosprim
      INTO KVEXE416 KVEXE432)
  endif()
endfunction()
cmake_language(DEFER CALL kv_files_layer)
