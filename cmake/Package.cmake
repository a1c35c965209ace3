# The Debian package, tenseki_<version>_<arch>.deb, made by CPack from the
# install rules (cmake/Install.cmake): `cpack -G DEB` in a build folder whose
# data set is built (scripts/test-package.sh does all of it). The package
# carries the built default collection: it works offline at once and the data
# set stays read-only beside the program, where the reader looks for it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tenseki)
set(CPACK_PACKAGE_VENDOR "Tenseki developers")
set(CPACK_PACKAGE_CONTACT "Tenseki developers <tenseki@example.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and full-text search for classical Chinese texts")
# Wrapped as the control file wants it; an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [=[
Tenseki (典籍) is a desktop reader for classical Chinese texts with a
Japanese user interface. It browses a collection by category, book and
volume, searches it for words and phrases with wildcards, joined by and/or,
in the whole text, the main text or the annotations, optionally treating
variant characters as one, and shows every hit highlighted.

The package includes the default collection, built from the chinese-poetry
corpus (Tang and Song poetry, Song ci, Yuan qu, the Four Books, the Book of
Songs and more), and the command-line tool tenseki-cli, which builds data
sets from your own texts and searches them.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

# The Debian revision: the package is tenseki_<version>-<revision>_<arch>.deb,
# and its changelog (packaging/changelog) starts with that version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Library dependencies come from dpkg-shlibdeps (the Qt 6 Core, Gui, Widgets,
# Svg, PrintSupport and WebEngine libraries, libstdc++ ...); the rest are what
# the programs load or need at run time: the CJK fonts the pages are set in and
# the OpenCC tables the reader converts character forms with (libopencc itself
# comes from dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, libopencc-data")
# Wayland sessions without qt6-wayland run the reader through XWayland; Qt's
# own dialogs in Japanese; tenseki-cli build takes its variant groups from the
# installed Unihan data (read through bzcat) and OpenCC's tables (libopencc-data,
# above). (Help opens in the reader's own window.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, unicode-data, bzip2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The Debian changelog, compressed as Debian keeps it (changelog.Debian.gz).
set(tenseki_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tenseki_changelog})
file(STRINGS ${tenseki_changelog} tenseki_changelog_top LIMIT_COUNT 1)
set(tenseki_package_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
if(NOT tenseki_changelog_top MATCHES "^tenseki \\(${tenseki_package_version}\\) ")
  message(WARNING "packaging/changelog does not start with an entry for ${tenseki_package_version}: "
                  "add one for this version")
endif()
set(tenseki_changelog_gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
tenseki_gzip(${tenseki_changelog} ${tenseki_changelog_gz})
add_custom_target(tenseki_changelog ALL DEPENDS ${tenseki_changelog_gz})
install(FILES ${tenseki_changelog_gz} DESTINATION ${tenseki_docdir} COMPONENT desktop)
# lintian's notes on the package that are intended, each with its reason.
if(TARGET tenseki)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tenseki.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tenseki COMPONENT program)
endif()

include(CPack)
