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

# Oracle: data folders read through the results loaders, compared with the
# generated tree's expected values and with the independent sample reader
# (python3-xlrd) on the real samples.
if(TALLYRA_WITH_APP)
  find_program(TALLYRA_APP_ORACLE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT TALLYRA_APP_ORACLE_PYTHON)
    find_program(TALLYRA_APP_ORACLE_PYTHON NAMES python3)
  endif()
  add_executable(app_oracle_tests ${CMAKE_CURRENT_LIST_DIR}/oracle/DataTreeOracleTest.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/oracle/ExportsCsvOracleTest.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/oracle/ExcelExportOracleTest.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/QtEnvironment.cpp)
  set_target_properties(app_oracle_tests PROPERTIES AUTOMOC ON)
  target_link_libraries(app_oracle_tests PRIVATE tallyra_app GTest::gtest GTest::gtest_main)
  target_compile_definitions(app_oracle_tests PRIVATE
    TALLYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TALLYRA_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    TALLYRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
    TALLYRA_PYTHON="${TALLYRA_APP_ORACLE_PYTHON}")
  gtest_discover_tests(app_oracle_tests DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS oracle ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
