# Object spaces, saved object-space files and LZW packing.
kv_module(kvdyn
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dyn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dynfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lzw.cpp
  LINKS kvcore kvfiles
  INTO KVEXE416 KVEXE432)
