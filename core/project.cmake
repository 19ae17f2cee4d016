# Runtime context, project loading, code location, memory zones and sorting.
kv_module(kvproject
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/prj.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tri.cpp
  LINKS kvcore kvfiles kvdyn kvwdyn kvcontrols
  INTO KVEXE416 KVEXE432)
