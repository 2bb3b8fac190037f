# A small window hosting the grid and the status bar with test data, for looking
# at them (and taking screenshots) without the main window. Not run by ctest,
# so built only on request: cmake --build build --target app_grid_demo.
if(TALLYRA_WITH_APP)
  add_executable(app_grid_demo EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/demo/GridDemo.cpp)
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
  tallyra_gtest(app_oracle_tests LABELS oracle)
endif()

# Fuzz targets of the application's file parsers (tallyra_fuzz_target in
# tests/CMakeLists.txt); fuzz/make_corpus.sh wrote their seeds.
if(TALLYRA_WITH_APP)
  tallyra_fuzz_target(fuzz_ini_file CORPUS fuzz/corpus/ini SOURCES fuzz/FuzzIniFile.cpp LIBS tallyra_app)
  tallyra_fuzz_target(fuzz_sample_mac CORPUS fuzz/corpus/sample_mac SOURCES fuzz/FuzzSampleMac.cpp LIBS tallyra_app)
  tallyra_fuzz_target(fuzz_sample_xml CORPUS fuzz/corpus/sample_xml SOURCES fuzz/FuzzSampleXml.cpp LIBS tallyra_app)
  tallyra_fuzz_target(fuzz_signal_header CORPUS fuzz/corpus/signal_header SOURCES fuzz/FuzzSignalHeader.cpp
                      LIBS tallyra_app)
endif()
