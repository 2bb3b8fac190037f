# A small window hosting the grid and the status bar with test data, for looking
# at them (and taking screenshots) without the main window. Not run by ctest.
if(TALLYRA_WITH_APP)
  add_executable(app_grid_demo ${CMAKE_CURRENT_LIST_DIR}/demo/GridDemo.cpp)
  set_target_properties(app_grid_demo PROPERTIES AUTOMOC ON)
  target_link_libraries(app_grid_demo PRIVATE tallyra_app)
endif()

# The program itself, started as a process by the single-instance tests.
if(TARGET app_tests AND TARGET tallyra)
  add_dependencies(app_tests tallyra)
  target_compile_definitions(app_tests PRIVATE TALLYRA_APP_EXE="$<TARGET_FILE:tallyra>")
endif()
