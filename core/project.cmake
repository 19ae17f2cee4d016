# Runtime context, project loading, code location, memory zones and sorting.
kv_module(kvproject
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tri.cpp
  INTO KVEXE416 KVEXE432)
