# Turns the tool's window sources into its library KVINDX.KVL, in a session
# of its own: the style sheet, the four windows and the project, packed
# into one container. Run by the build with KVFIX, SOURCES, SESSION and
# LIBRARY set.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/KvfixSession.cmake)
set(DIR ${SESSION}/drive_c/KVINDX)

kvfix(session ${SESSION})
file(MAKE_DIRECTORY ${DIR}/membres)
kvfix(style ${SOURCES}/kv-sty.txt ${DIR}/membres/KV.STY)
foreach(w barre2 qfindm listekvd lliste descrip parcours)
  string(TOUPPER ${w} W)
  kvfix(window ${SOURCES}/${w}.kvw ${DIR}/membres/${W}.KVW)
endforeach()
kvfix(project ${SOURCES}/kvindx.kvp ${DIR}/membres/KVINDX.KVP)
kvfix(container pack 0 ${DIR}/membres ${LIBRARY})
