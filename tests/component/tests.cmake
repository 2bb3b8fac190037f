# The component against python3-xlrd run live: every ChemStation REPORT01.xls
# under the shared samples, loaded through TXLSDocument and read through the
# worksheet API, equals xlrd_dump.py's cells section. Debian installs xlrd for
# /usr/bin/python3, which is preferred over any other python3 on the PATH.
find_program(TALLYRA_COMPONENT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TALLYRA_COMPONENT_PYTHON)
  find_program(TALLYRA_COMPONENT_PYTHON NAMES python3)
endif()
add_executable(component_oracle_tests ${CMAKE_CURRENT_LIST_DIR}/oracle/ComponentOracleTest.cpp)
target_link_libraries(component_oracle_tests PRIVATE tallyra_component GTest::gtest GTest::gtest_main)
target_compile_definitions(component_oracle_tests PRIVATE
  TALLYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TALLYRA_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALLYRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
  TALLYRA_PYTHON="${TALLYRA_COMPONENT_PYTHON}")
tallyra_gtest(component_oracle_tests LABELS oracle)
