# Installation: the deliverables and the platform layer in LIBDIR/korvan
# (their DOS names stay out of the system's library folder, and each finds
# the others beside itself), the programs in BINDIR, the public headers in
# INCLUDEDIR/korvan, pkg-config files and a CMake package; a Debian package
# of the same by CPack.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KV_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvan)
set(KV_LIBRARIES kvwin OLECLI KVEXE416 KVEXE432 KVQF416 KVQF432 KVFIC416 KVDE KVIMG416 DARER432
  KVSQL416 KVDB416)
set(KV_PROGRAMS kvfix kvdemo kvdessin)

foreach(t ${KV_LIBRARIES})
  if(TARGET ${t})
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${t} LIBRARY DESTINATION ${KV_INSTALL_LIBDIR})
  endif()
endforeach()
file(RELATIVE_PATH kv_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${KV_INSTALL_LIBDIR})
foreach(t ${KV_PROGRAMS})
  if(TARGET ${t})
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN/${kv_bin_to_lib}")
    install(TARGETS ${t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/korvan DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# pkg-config: korvan (the runtime), korvan-qf (the engine), korvan-de (the
# message exchange), korvan-fic (the 32-bit file service); each brings the platform layer and an rpath. The files
# find their prefix from where they lie, so that an installed tree can move.
file(RELATIVE_PATH KV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KV_PC_TO_PREFIX "${KV_PC_TO_PREFIX}")
foreach(pc korvan korvan-qf korvan-de korvan-fic)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/pkg/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkg/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkg/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# CMake package: find_package(Korvan) gives Korvan::KVEXE416, Korvan::KVQF416,
# Korvan::KVDE and Korvan::kvwin.
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/pkg/KorvanConfig.cmake.in
  ${CMAKE_BINARY_DIR}/pkg/KorvanConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvan
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR KV_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/pkg/KorvanConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/pkg/KorvanConfig.cmake ${CMAKE_BINARY_DIR}/pkg/KorvanConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvan)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan-runtime)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korvan runtime developers <korvan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Korvan 4GL run-time: application runtime, QF database engine, message exchange")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
