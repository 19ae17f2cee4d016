# Helpers shared by every subsystem's CMakeLists.

include_directories(${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})

# kv_module(NAME SOURCES ... [LINKS ...] [INTO DELIVERABLE...])
# A subsystem module compiled twice: NAME16 (the 16-bit form) and NAME32 (the
# Win32 form, KV_WIN32=1). Both are static archives linked whole into the
# deliverables named by INTO (KVEXE416 takes NAME16, KVEXE432 NAME32, ...)
# and linked normally into the tests.
function(kv_module name)
  cmake_parse_arguments(KV "" "" "SOURCES;LINKS;INTO" ${ARGN})
  foreach(d ${KV_INTO})
    set_property(GLOBAL APPEND PROPERTY KV_MODULES_${d} ${name})
  endforeach()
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

# kv_deliverable(NAME FORM)
# A shared library named exactly NAME.so (the DOS library name), built from
# the whole of the modules that named it in INTO, in the given form (16 or
# 32), with its own data segment. Nothing is made while no module names it.
function(kv_deliverable name form)
  get_property(modules GLOBAL PROPERTY KV_MODULES_${name})
  if(NOT modules)
    return()
  endif()
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/deliverables/segment.cpp)
  target_compile_definitions(${name} PRIVATE KV_LIBRARY_NAME="${name}")
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(form EQUAL 32)
    target_compile_definitions(${name} PRIVATE KV_WIN32=1)
  endif()
  # Whole archives by file, so that a module that other modules also link
  # (LINKS) is never named in two ways.
  set(mods "")
  foreach(m ${modules})
    list(APPEND mods "$<TARGET_FILE:${m}${form}>")
    add_dependencies(${name} ${m}${form})
  endforeach()
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${mods} -Wl,--no-whole-archive kvwin)
  target_link_options(${name} PRIVATE ${KV_NO_UNDEFINED})
  # The names it exports: deliverables/NAME.map when the deliverable has
  # one, else the common rule.
  set(map ${CMAKE_SOURCE_DIR}/deliverables/${name}.map)
  if(NOT EXISTS ${map})
    set(map ${CMAKE_SOURCE_DIR}/deliverables/exports.map)
  endif()
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# kv_test(NAME SOURCES ... LINKS ...): one GoogleTest executable, whose main
# (tests/support) opens a temporary session before any test runs.
function(kv_test name)
  cmake_parse_arguments(KV "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LINKS} kvtest_support GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# kv_fuzz_test(TARGET [INSTRUMENT archives...] [LIBFUZZER args...] [DRIVER args...] TIMEOUT seconds)
# The test of a fuzz target: with KV_LIBFUZZER under clang a libFuzzer target
# (its archives under test compiled with the fuzzer's coverage) run with the
# LIBFUZZER arguments; otherwise the target's own bounded driver, run with
# the DRIVER arguments. The target `fuzz_targets` builds them all.
option(KV_LIBFUZZER "Build the fuzz targets with libFuzzer (clang)" OFF)
function(kv_fuzz_test target)
  cmake_parse_arguments(F "" "TIMEOUT" "INSTRUMENT;LIBFUZZER;DRIVER" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS ${target})
  target_compile_definitions(${target} PRIVATE KV_VERSION="${PROJECT_VERSION}")
  if(KV_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_definitions(${target} PRIVATE KV_LIBFUZZER=1)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    foreach(a ${F_INSTRUMENT})
      target_compile_options(${a} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
    add_test(NAME ${target} COMMAND ${target} ${F_LIBFUZZER})
  else()
    add_test(NAME ${target} COMMAND ${target} ${F_DRIVER})
  endif()
  set_tests_properties(${target} PROPERTIES TIMEOUT ${F_TIMEOUT})
endfunction()

# kv_resources(TARGET DESCRIPTION): compiles a resource description with
# kvrc and adds the block to the target's file as its ".kvres" section
# (platform/user/resource_block.h). The files of the description's folder are
# its inputs.
function(kv_resources target description)
  get_filename_component(folder ${description} DIRECTORY)
  file(GLOB inputs CONFIGURE_DEPENDS ${folder}/*)
  set(block ${CMAKE_CURRENT_BINARY_DIR}/${target}.kvres)
  add_custom_command(OUTPUT ${block}
    COMMAND kvrc ${description} ${block}
    DEPENDS kvrc ${inputs}
    COMMENT "Resources of ${target}")
  add_custom_target(${target}_resources DEPENDS ${block})
  add_dependencies(${target} ${target}_resources)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${block})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --add-section .kvres=${block} $<TARGET_FILE:${target}>)
endfunction()
