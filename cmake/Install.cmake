# Installation: the deliverables and the platform layer in LIBDIR/korvan
# (their DOS names stay out of the system's library folder, and each finds
# the others beside itself), the programs in BINDIR, the public headers in
# INCLUDEDIR/korvan, pkg-config files and a CMake package. Two components,
# each a Debian package by CPack: runtime (the libraries and the
# demonstration) and dev (headers, pkg-config and CMake files, the fixture
# toolkit, the documents).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KV_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvan)
set(KV_LIBRARIES kvwin OLECLI KVEXE416 KVEXE432 KVQF416 KVQF432 KVFIC416 KVDE KVIMG416 DARER432
  KVSQL416 KVDB416 KVCPL416)
set(KV_PROGRAMS kvdemo:runtime kvfix:dev kvdessin:runtime RIRER416:runtime kvdbg:runtime KVNDX416:runtime)

# Shared libraries are not programs: no execute bits.
foreach(t ${KV_LIBRARIES})
  if(TARGET ${t})
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${t} LIBRARY DESTINATION ${KV_INSTALL_LIBDIR} COMPONENT runtime
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
file(RELATIVE_PATH kv_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${KV_INSTALL_LIBDIR})
foreach(p ${KV_PROGRAMS})
  string(REPLACE ":" ";" p ${p})
  list(GET p 0 t)
  list(GET p 1 component)
  if(TARGET ${t})
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN/${kv_bin_to_lib}")
    install(TARGETS ${t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  endif()
endforeach()
# The reindex tool carries its windows' library appended to itself; a
# stripped copy has lost it (the strip keeps only the sections), so the
# installed copy gets it again when its trailer is missing.
if(TARGET KVNDX416)
  install(CODE "
    set(f \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/KVNDX416\")
    file(SIZE \"\${f}\" n)
    math(EXPR at \"\${n} - 16\")
    file(READ \"\${f}\" trailer OFFSET \${at} LIMIT 7)
    if(NOT trailer STREQUAL \"KVBIBLI\")
      execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env \"KV_SESSION=${KVINDX_SESSION}\"
        \"$<TARGET_FILE:kvfix>\" container embed \"\${f}\" \"${KVINDX_BIBLI}\" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"the reindex tool's library could not be appended to \${f}\")
      endif()
    endif()" COMPONENT runtime)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/korvan DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# pkg-config: korvan (the runtime), korvan-qf (the engine), korvan-de (the
# message exchange), korvan-fic (the 32-bit file service); each brings the platform layer and an rpath. The files
# find their prefix from where they lie, so that an installed tree can move.
file(RELATIVE_PATH KV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KV_PC_TO_PREFIX "${KV_PC_TO_PREFIX}")
foreach(pc korvan korvan-qf korvan-de korvan-fic)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/pkg/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkg/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkg/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()

# CMake package: find_package(Korvan) gives Korvan::KVEXE416, Korvan::KVQF416,
# Korvan::KVDE, Korvan::KVFIC416 and Korvan::kvwin.
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/pkg/KorvanConfig.cmake.in
  ${CMAKE_BINARY_DIR}/pkg/KorvanConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvan
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR KV_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/pkg/KorvanConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/pkg/KorvanConfig.cmake ${CMAKE_BINARY_DIR}/pkg/KorvanConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvan COMPONENT dev)

# Each package's documents: the copyright file, the changelog (compressed
# as Debian wants it), and for the development package the documents.
set(KV_RUNTIME_PACKAGE korvan-runtime)
set(KV_DEV_PACKAGE korvan-dev)
execute_process(COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/pkg/changelog
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/pkg/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(c runtime dev)
  string(TOUPPER ${c} C)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/pkg/copyright ${CMAKE_BINARY_DIR}/pkg/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KV_${C}_PACKAGE} COMPONENT ${c})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/architecture.md ${CMAKE_SOURCE_DIR}/docs/formats.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KV_DEV_PACKAGE} COMPONENT dev)

# The runtime package depends on what the system loads by name or runs
# (scripts/packages/runtime.txt) besides what dpkg-shlibdeps finds.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages/runtime.txt kv_lines)
set(kv_runtime_depends "")
foreach(line ${kv_lines})
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    list(APPEND kv_runtime_depends ${line})
  endif()
endforeach()
list(JOIN kv_runtime_depends ", " kv_runtime_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korvan runtime developers <korvan-runtime@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${KV_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${kv_runtime_depends}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "odbc-postgresql")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Korvan 4GL run-time: application runtime, QF database engine, message exchange
The run-time side of the Korvan 4GL application suite, on a platform layer
of its own standing in for the 16-bit Windows and DOS services it was made
for: the application runtime libraries (16-bit and Win32 forms) with the
Sarbo interpreter and data access over QF files, xBase files and ODBC, the
QF ISAM database engine, the SQL library, the image library, the 32-bit
file service and the message-exchange library, and the demonstration
program kvdemo.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${KV_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${KV_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "Korvan 4GL run-time: C headers, pkg-config and CMake files, fixture toolkit
What outside C programs need to build against the Korvan runtime, the QF
database engine, the message exchange and the 32-bit file service: the
public headers, pkg-config files and a CMake package; the fixture toolkit
kvfix, which writes the suite's file formats from text descriptions; and
the documents of the system.")
include(CPack)
