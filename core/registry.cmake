# Library-name table (shared with the engine) and the runtime core proper:
# client registry, command entry, memory blocks, messages, pump, cells.
kv_module(kvnames
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/names.cpp
  INTO KVEXE416 KVEXE432 KVQF416 KVQF432)

kv_module(kvcore
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msglib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msgtable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cell.cpp
  LINKS kvnames kvdosprim kvdyn kvwdyn kvfiles kvproject kvvazovar kvsb kvoutput kvcontrols kvdata
  INTO KVEXE416 KVEXE432)

# The core and the modules around it call each other: repeat the group on
# the link lines of the programs that link them as plain archives. The file
# layer reports through the message layer; it is declared after this file.
function(kv_core_links)
  foreach(form 16 32)
    set_property(TARGET kvcore${form} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
    if(TARGET kvfiles${form})
      target_link_libraries(kvfiles${form} PUBLIC kvcore${form})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL kv_core_links)
