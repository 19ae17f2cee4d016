# Helpers shared by every subsystem's CMakeLists.

include_directories(${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})

# kv_module(NAME SOURCES ... [LINKS ...])
# A subsystem module compiled twice: NAME16 (the 16-bit form) and NAME32 (the
# Win32 form, KV_WIN32=1). Both are static archives linked whole into the
# deliverables and linked normally into the tests.
function(kv_module name)
  cmake_parse_arguments(KV "" "" "SOURCES;LINKS" ${ARGN})
  foreach(form 16 32)
    add_library(${name}${form} STATIC ${KV_SOURCES})
    target_link_libraries(${name}${form} PUBLIC kvwin)
    foreach(dep ${KV_LINKS})
      target_link_libraries(${name}${form} PUBLIC ${dep}${form})
    endforeach()
    if(form EQUAL 32)
      target_compile_definitions(${name}${form} PUBLIC KV_WIN32=1)
    endif()
  endforeach()
endfunction()

# kv_deliverable(NAME FORM SOURCES ... MODULES ...)
# A shared library named exactly NAME.so (the DOS library name), built from
# the whole of the given modules in the given form (16 or 32).
function(kv_deliverable name form)
  cmake_parse_arguments(KV "" "" "SOURCES;MODULES" ${ARGN})
  add_library(${name} SHARED ${KV_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(form EQUAL 32)
    target_compile_definitions(${name} PRIVATE KV_WIN32=1)
  endif()
  set(mods "")
  foreach(m ${KV_MODULES})
    list(APPEND mods "$<LINK_LIBRARY:WHOLE_ARCHIVE,${m}${form}>")
  endforeach()
  target_link_libraries(${name} PRIVATE ${mods} kvwin)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# kv_test(NAME SOURCES ... LINKS ...): one GoogleTest executable, whose main
# (tests/support) opens a temporary session before any test runs.
function(kv_test name)
  cmake_parse_arguments(KV "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LINKS} kvtest_support GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
