# Reading aids (vertical text, reading comfort, history, bookmarks, rare characters):
# tests through the real window, the child process the bookmark crash tests kill,
# and the screenshot program (scripts/screenshots.sh --only reader).
if(NOT TARGET tenseki_panel)
  return()
endif()

add_executable(bookmark_writer bookmark_writer.cpp)
target_link_libraries(bookmark_writer PRIVATE tenseki_shell)

tenseki_shell_test(shell_reader_tests
  aids_fixture.cpp
  reader_data.cpp
  reader_units_test.cpp
  reader_aids_test.cpp
)
add_dependencies(shell_reader_tests bookmark_writer)

add_executable(reader_screens EXCLUDE_FROM_ALL reader_screens.cpp reader_data.cpp)
target_link_libraries(reader_screens PRIVATE tenseki_shell tenseki_shell_res tenseki_core)
target_include_directories(reader_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
