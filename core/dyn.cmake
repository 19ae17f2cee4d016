# Object spaces (the 16-bit manager), saved object-space files and LZW
# packing. The Win32 runtime keeps its spaces with win32/dyn.h and shares
# only the packing.
kv_module(kvlzw
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lzw.cpp
  LINKS kvcore
  INTO KVEXE416 KVEXE432)
kv_module(kvdyn
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dyn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dynfile.cpp
  LINKS kvcore kvfiles kvlzw
  INTO KVEXE416)
