# cmake --install: the programs in <prefix>/bin, every library of the console
# in the private folder <prefix>/lib/sorv (found through a run path relative
# to the program), the read-only data in <prefix>/share/sorv, and the manual
# pages, shell completion, desktop entry and documentation where the system
# looks for them.

# Folders are made readable by everyone whatever the installing user's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(SORV_PRIVATE_LIBDIR lib/sorv)
set(SORV_DATADIR share/sorv)

# The targets of a folder and of every folder below it.
function(sorv_collect_targets folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(below IN LISTS folders)
    sorv_collect_targets(${below} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every shared library outside the tests and benchmarks, so that a library
# added later is installed without a rule of its own.
set(SORV_INSTALLED_LIBRARIES)
set(SORV_PROGRAMS)
foreach(folder platform module console jobs)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    sorv_collect_targets(${CMAKE_SOURCE_DIR}/${folder} targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        list(APPEND SORV_INSTALLED_LIBRARIES ${target})
      elseif(type STREQUAL "EXECUTABLE" AND folder STREQUAL "console")
        list(APPEND SORV_PROGRAMS ${target})
      endif()
    endforeach()
  endif()
endforeach()

set_target_properties(${SORV_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${SORV_PRIVATE_LIBDIR}")
# The build tree lays the libraries out as installed (home/lib/sorv), so what
# is installed runs there with its installed run paths. A build run path would
# carry the padding cmake adds for rewriting it at install, an empty entry that
# the loader takes for the current folder: the programs would look for their
# libraries wherever they are started.
set_target_properties(${SORV_PROGRAMS} ${SORV_INSTALLED_LIBRARIES} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS ${SORV_PROGRAMS} RUNTIME DESTINATION bin)
install(TARGETS ${SORV_INSTALLED_LIBRARIES}
  LIBRARY DESTINATION ${SORV_PRIVATE_LIBDIR}
  RUNTIME DESTINATION ${SORV_PRIVATE_LIBDIR})

# The data folders of the build tree's home, as they are.
install(DIRECTORY ${SORV_HOME}/msg ${SORV_HOME}/sql ${SORV_HOME}/res DESTINATION ${SORV_DATADIR})

# Manual pages carry the project's version and are installed compressed.
set(SORV_MAN_PAGES sorvcon)
if(TARGET sorvgui)
  list(APPEND SORV_MAN_PAGES sorvgui)
endif()
set(man_outputs)
foreach(page IN LISTS SORV_MAN_PAGES)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1)
  list(APPEND man_outputs ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION share/man/man1)

install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/sorvcon.bash
  DESTINATION share/bash-completion/completions RENAME sorvcon)
# The backup scripts' file type, for file choosers and file managers.
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/sorv-backup-script.xml DESTINATION share/mime/packages)

if(TARGET sorvgui)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/sorvcon.bash
    DESTINATION share/bash-completion/completions RENAME sorvgui)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/sorvgui.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/sorvgui.svg DESTINATION share/icons/hicolor/scalable/apps)
endif()

# The package's documentation: the copyright and the Debian changelog, compressed.
# Its newest entry carries the project's version, as the package does.
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog ${CMAKE_BINARY_DIR}/doc/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/doc/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.Debian)
# The scenario format's description, compressed as large documents are, and
# the example scenarios the manual page points to.
configure_file(${CMAKE_SOURCE_DIR}/docs/scenarios.md ${CMAKE_BINARY_DIR}/doc/scenarios.md COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/scenarios.md.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/doc/scenarios.md
  DEPENDS ${CMAKE_BINARY_DIR}/doc/scenarios.md)
add_custom_target(package_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz ${CMAKE_BINARY_DIR}/doc/scenarios.md.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
  ${CMAKE_BINARY_DIR}/doc/scenarios.md.gz
  DESTINATION share/doc/sorv)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/scenarios/ DESTINATION share/doc/sorv/examples
  FILES_MATCHING PATTERN "*.scn" PATTERN "*.transcript")
