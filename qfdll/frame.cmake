# Instances and the call frame, error texts and the log, file location and
# the registry, the analysis reader, key images.
list(APPEND QF_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/qfio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instances.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/location.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scramble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kvd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyimage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ordinals.cpp)
foreach(m kvnames kvdosprim)
  if(TARGET ${m}16)
    list(APPEND QF_LINKS ${m})
  endif()
endforeach()
