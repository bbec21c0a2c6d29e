# What `cmake --install` puts under its prefix, in the usual GNUInstallDirs
# folders: the two programs, the engine library with its interpreter plug-in
# and XML module (one library folder, which the programs' run path and the
# engine's plug-in loading name), the public C header and nothing internal, a
# pkg-config file, a CMake package (find_package(Morvane), target
# Morvane::engine), the user's guide and the example projects.
#
# A build tree also gets a pkg-config file of its own (morvane-uninstalled.pc
# in build/pkgconfig, with the header copied to build/include/morvane) so that
# the guide's embedding examples compile against it before an install.
# The guide goes to share/doc/morvane, as Debian names such folders.
set(CMAKE_INSTALL_DOCDIR share/doc/morvane CACHE PATH "Documentation (share/doc/morvane)")
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A sanitized library needs its runtimes in every program that links it.
set(KIV_CONSUMER_FLAGS "")
set(KIV_CONSUMER_FLAGS_LIST "")
if(KIV_SANITIZE)
  set(KIV_CONSUMER_FLAGS " -fsanitize=address,undefined")
  set(KIV_CONSUMER_FLAGS_LIST "-fsanitize=address,undefined")
endif()

install(TARGETS morvane morvane-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The library folder stays `lib` (not a multiarch folder): the programs' run
# path is $ORIGIN/../lib in the build tree and in the install alike.
install(TARGETS kiv_engine kiv_ivalrun kiv_xml LIBRARY DESTINATION ${KIV_LIBRARY_FOLDER})
install(FILES ${PROJECT_SOURCE_DIR}/engine/kiv_engine.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvane)

configure_file(${CMAKE_CURRENT_LIST_DIR}/morvane.pc.in ${PROJECT_BINARY_DIR}/install/morvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/install/morvane.pc
        DESTINATION ${KIV_LIBRARY_FOLDER}/pkgconfig)

configure_file(${CMAKE_CURRENT_LIST_DIR}/MorvaneConfig.cmake.in
               ${PROJECT_BINARY_DIR}/install/MorvaneConfig.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/install/MorvaneConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/install/MorvaneConfig.cmake
              ${PROJECT_BINARY_DIR}/install/MorvaneConfigVersion.cmake
        DESTINATION ${KIV_LIBRARY_FOLDER}/cmake/Morvane)

# The guide without its checker and its test pages; each example project
# with its samples.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        PATTERN tests EXCLUDE PATTERN check_examples.py EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB kiv_example_folders LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/examples/*)
foreach(folder IN LISTS kiv_example_folders)
  if(IS_DIRECTORY ${folder})
    install(DIRECTORY ${folder} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/examples/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The build tree's own pkg-config file.
set(KIV_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/engine/kiv_engine.h
               ${KIV_BUILD_INCLUDE_DIR}/morvane/kiv_engine.h COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/morvane-uninstalled.pc.in
               ${PROJECT_BINARY_DIR}/pkgconfig/morvane-uninstalled.pc @ONLY)
