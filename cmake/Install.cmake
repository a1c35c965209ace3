# Install rules: `cmake --install BUILD [--prefix DIR]`, and the Debian package
# made from them (cmake/Package.cmake). The layout under the prefix:
#
#   lib/tenseki/            the program folder: tenseki, tenseki-cli, end,
#                           help/help.html and the data set (Index-*, kvr.dir,
#                           yitizi.txt, Back.gif)
#   bin/tenseki, bin/tenseki-cli         relative links into the program folder
#   share/applications/ID.desktop        the desktop's menu entry
#   share/icons/hicolor/*/apps/ID.*      the icon, PNG sizes and scalable SVG
#   share/metainfo/ID.metainfo.xml       the software centres' entry
# (ID is the reverse-DNS application id TENSEKI_APP_ID.)
#   share/man/man1/                      tenseki.1.gz, tenseki-cli.1.gz
#   share/doc/tenseki/                   README.md, copyright
#
# The programs look for their data set in their own folder, found from their
# resolved path (/proc/self/exe), so starting them through bin/ still finds it.
#
# Components: program (executables, help, links), data (the data set), desktop
# (menu entry, icons, manual pages, documents). The data set comes from the
# folder TENSEKI_INSTALL_DATA_SET (default BUILD/collection, which
# scripts/build-collection.sh --full makes); the environment variable of the
# same name overrides it at install time, and an empty value installs none.
include(GNUInstallDirs)

set(TENSEKI_INSTALL_PROGRAM_DIR "lib/tenseki" CACHE STRING
    "Program folder under the install prefix (executables, help, data set)")
set(TENSEKI_INSTALL_DATA_SET "${CMAKE_BINARY_DIR}/collection" CACHE PATH
    "Built data set installed into the program folder (empty: none)")
foreach(dir TENSEKI_INSTALL_PROGRAM_DIR CMAKE_INSTALL_BINDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the install prefix, not ${${dir}}")
  endif()
endforeach()
set(tenseki_progdir "${TENSEKI_INSTALL_PROGRAM_DIR}")
set(tenseki_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/tenseki")

# ---- program ------------------------------------------------------------------
set(tenseki_programs "")
foreach(target tenseki tenseki-cli tenseki_end)
  if(TARGET ${target})
    list(APPEND tenseki_programs ${target})
  endif()
endforeach()
install(TARGETS ${tenseki_programs} RUNTIME DESTINATION ${tenseki_progdir} COMPONENT program)
if(TARGET tenseki)
  install(FILES ${PROJECT_SOURCE_DIR}/res/help/help.html DESTINATION ${tenseki_progdir}/help
          COMPONENT program)
endif()

# The links in bin/ are made here once and installed as links.
file(RELATIVE_PATH tenseki_bin_to_progdir "/${CMAKE_INSTALL_BINDIR}" "/${tenseki_progdir}")
set(tenseki_link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${tenseki_link_dir})
foreach(name tenseki tenseki-cli)
  if(TARGET ${name})
    file(CREATE_LINK "${tenseki_bin_to_progdir}/${name}" "${tenseki_link_dir}/${name}" SYMBOLIC)
    install(FILES "${tenseki_link_dir}/${name}" DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  endif()
endforeach()

# ---- data set -----------------------------------------------------------------
install(CODE "set(TENSEKI_DATA_SET_DEFAULT [==[${TENSEKI_INSTALL_DATA_SET}]==])
set(TENSEKI_DATA_SET_DESTINATION [==[${tenseki_progdir}]==])" COMPONENT data)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDataSet.cmake COMPONENT data)

# ---- desktop: menu entry, icons, manual pages, documents ------------------------
set(tenseki_pkg ${PROJECT_SOURCE_DIR}/packaging)
if(TARGET tenseki)
  install(FILES ${tenseki_pkg}/${TENSEKI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT desktop)
  foreach(size 16 22 24 32 48 64 128 256 512)
    install(FILES ${tenseki_pkg}/icons/tenseki-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TENSEKI_APP_ID}.png COMPONENT desktop)
  endforeach()
  install(FILES ${tenseki_pkg}/icons/tenseki.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${TENSEKI_APP_ID}.svg COMPONENT desktop)
  # The software centres' entry (AppStream), for the menu entry above.
  install(FILES ${tenseki_pkg}/${TENSEKI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT desktop)
  # Draws those icons (run by packaging/icons/draw.sh; not part of the build).
  add_executable(tenseki_draw_icon EXCLUDE_FROM_ALL ${tenseki_pkg}/icons/drawicon.cpp)
  target_link_libraries(tenseki_draw_icon PRIVATE Qt6::Widgets Qt6::Svg)
endif()

# OUT: SRC compressed as Debian keeps documents (gzip -9, no name or time stamp).
function(tenseki_gzip src out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${src} ${out}
    DEPENDS ${src} VERBATIM)
endfunction()

# Manual pages, with the project's version and compressed as Debian keeps them.
set(tenseki_man_pages "")
foreach(page tenseki.1 tenseki-cli.1)
  set(src ${PROJECT_SOURCE_DIR}/docs/${page})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  file(READ ${src} text)
  string(REGEX REPLACE "\"Tenseki [^\"]*\"" "\"Tenseki ${PROJECT_VERSION}\"" text "${text}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/man/${page} CONTENT "${text}" @ONLY)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  tenseki_gzip(${CMAKE_BINARY_DIR}/man/${page} ${out})
  list(APPEND tenseki_man_pages ${out})
endforeach()
add_custom_target(tenseki_man ALL DEPENDS ${tenseki_man_pages})
install(FILES ${tenseki_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${tenseki_pkg}/copyright DESTINATION ${tenseki_docdir}
        COMPONENT desktop)

# ---- check: the installed layout, in a temporary prefix -------------------------
if(TENSEKI_TESTS AND TARGET tenseki-cli)
  add_test(NAME install_layout
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_layout.sh ${CMAKE_BINARY_DIR}
                   ${tenseki_progdir} ${PROJECT_VERSION} $<TARGET_FILE:tenseki-cli>
                   $<IF:$<TARGET_EXISTS:tenseki>,gui,nogui> ${TENSEKI_APP_ID})
  set_tests_properties(install_layout PROPERTIES LABELS install TIMEOUT 300)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
