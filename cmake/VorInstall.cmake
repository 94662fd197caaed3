# Where `cmake --install` puts everything, and how the installed programs find each other.
#
#   bin/                              the host and the tools
#   lib/<multiarch>/vorshell/         the module and the suite's libraries (private: no other
#                                     program links them, so they carry no version and stay
#                                     off the library path)
#   share/vorshell/                   the program's data: pictures and the sample phone images
#   share/applications, share/icons, share/metainfo, share/man/man1   the desktop's files
#
# The build tree keeps its own layout (everything in bin/): the programs look for their
# libraries and data beside themselves first, then at the installed places, reached by paths
# relative to the executable, so the package also works under another prefix.
include(GNUInstallDirs)

set(VORSHELL_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/vorshell")
set(VORSHELL_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/vorshell")
file(RELATIVE_PATH VORSHELL_BIN_TO_PRIVATE_LIBDIR
  "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${VORSHELL_INSTALL_PRIVATE_LIBDIR}")
file(RELATIVE_PATH VORSHELL_BIN_TO_DATADIR
  "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${VORSHELL_INSTALL_DATADIR}")

# Only the two places that look things up get the relative paths, so changing the prefix
# rebuilds two files rather than the tree.
if(TARGET vorSupport)
  target_compile_definitions(vorSupport PRIVATE "VORSHELL_BIN_TO_DATADIR=\"${VORSHELL_BIN_TO_DATADIR}\"")
endif()
if(TARGET vorHostCommands)
  target_compile_definitions(vorHostCommands PRIVATE
    "VORSHELL_BIN_TO_PRIVATE_LIBDIR=\"${VORSHELL_BIN_TO_PRIVATE_LIBDIR}\"")
endif()

set(vor_private_libraries vorWin vorUi vorSupport vorResources vorUiBase vorMina vorShell)
foreach(library IN LISTS vor_private_libraries)
  if(TARGET ${library})
    # Each finds its siblings in its own folder.
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${VORSHELL_INSTALL_PRIVATE_LIBDIR} COMPONENT vorshell)
  endif()
endforeach()

set(vor_programs vorshell vorimage vorphonebook)
foreach(program IN LISTS vor_programs)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${VORSHELL_BIN_TO_PRIVATE_LIBDIR}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT vorshell)
  endif()
endforeach()

# The program's data, as the build leaves it in bin/.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/SendSMS.gif ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Transfer.gif
  DESTINATION ${VORSHELL_INSTALL_DATADIR} COMPONENT vorshell)
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/phones/
  DESTINATION ${VORSHELL_INSTALL_DATADIR}/phones COMPONENT vorshell
  FILES_MATCHING PATTERN "*.vorphone")

# The desktop's files: launcher, icons, the software centre's description.
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${packaging}/vorshell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT vorshell)
install(FILES ${packaging}/icons/vorshell.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT vorshell)
install(FILES ${packaging}/icons/vorshell-48.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME vorshell.png COMPONENT vorshell)
install(FILES ${packaging}/org.vorshell.vorshell.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT vorshell)

# Debian wants the copyright and a changelog compressed at the highest level without a time
# stamp (-n), so the package is the same on every build.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vorshell)
set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${packaging}/changelog > ${changelog_gz}
  DEPENDS ${packaging}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(vorChangelog ALL DEPENDS ${changelog_gz})
install(FILES ${packaging}/copyright ${changelog_gz} DESTINATION ${doc_dir} COMPONENT vorshell)

# Manual pages, written at build time from the built programs' own help, so the page cannot
# say other than `PROGRAM help` does.
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_pages)
foreach(program IN LISTS vor_programs)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${man_dir}/${program}.1)
  set(per_command OFF)
  if(program STREQUAL "vorshell")
    set(per_command ON)
  endif()
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DTEMPLATE=${packaging}/${program}.1.in
            -DPER_COMMAND=${per_command} -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMAND gzip -9 -n -f -k ${page}
    DEPENDS ${program} ${packaging}/${program}.1.in ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing the manual page ${program}(1) from its help"
    VERBATIM)
  list(APPEND man_pages ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT vorshell)
endforeach()
add_custom_target(vorManPages ALL DEPENDS ${man_pages})
