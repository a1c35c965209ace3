# Install-time step (cmake/Install.cmake): copies a built data set into the
# program folder. The source folder is TENSEKI_DATA_SET_DEFAULT, or the
# environment variable TENSEKI_INSTALL_DATA_SET when set; empty installs none.
# Links in the source (scripts/build-collection.sh links the data set into the
# build's program folder) are followed, so real files are installed.
set(tenseki_src "${TENSEKI_DATA_SET_DEFAULT}")
if(DEFINED ENV{TENSEKI_INSTALL_DATA_SET})
  set(tenseki_src "$ENV{TENSEKI_INSTALL_DATA_SET}")
endif()
if(tenseki_src STREQUAL "")
  message(STATUS "Data set: none installed (TENSEKI_INSTALL_DATA_SET is empty)")
  return()
endif()

set(tenseki_required Index-fl.h Index-fl.cnt Index-idx.h Index-idx.m Index_content-idx.h
    Index_content-idx.m Index_desc-idx.h Index_desc-idx.m kvr.dir)
set(tenseki_optional yitizi.txt Back.gif Index-idx.pairs Index_content-idx.pairs Index_desc-idx.pairs
    Index.pieces Index.breaks)
get_filename_component(tenseki_build "${TENSEKI_DATA_SET_DEFAULT}" DIRECTORY)
foreach(name IN LISTS tenseki_required)
  if(NOT EXISTS "${tenseki_src}/${name}")
    message(FATAL_ERROR
      "Data set: ${tenseki_src}/${name} is missing. Build the default collection with "
      "TENSEKI_BUILD_DIR=${tenseki_build} scripts/build-collection.sh --full, or name a "
      "data-set folder in the environment variable TENSEKI_INSTALL_DATA_SET (empty: install "
      "without a data set).")
  endif()
endforeach()
foreach(name IN LISTS tenseki_required tenseki_optional)
  if(EXISTS "${tenseki_src}/${name}")
    file(REAL_PATH "${tenseki_src}/${name}" tenseki_real)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TENSEKI_DATA_SET_DESTINATION}" TYPE FILE
         RENAME "${name}" FILES "${tenseki_real}")
  else()
    # An optional file of an earlier data set would not match this one.
    file(REMOVE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TENSEKI_DATA_SET_DESTINATION}/${name}")
  endif()
endforeach()
