# Compound-document oracle tests: the reader and writer against python3-xlrd
# (and python3-olefile for version 4 files), run live. Debian installs both for
# /usr/bin/python3, which is preferred over any other python3 on the PATH.
find_program(TALLYRA_ORACLE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TALLYRA_ORACLE_PYTHON)
  find_program(TALLYRA_ORACLE_PYTHON NAMES python3)
endif()
add_executable(xls_oracle_tests ${CMAKE_CURRENT_LIST_DIR}/oracle/CompoundOracleTest.cpp)
target_link_libraries(xls_oracle_tests PRIVATE tallyra_xls GTest::gtest GTest::gtest_main)
target_compile_definitions(xls_oracle_tests PRIVATE
  TALLYRA_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALLYRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
  TALLYRA_PYTHON="${TALLYRA_ORACLE_PYTHON}")
gtest_discover_tests(xls_oracle_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS oracle)

# libFuzzer target for the compound-document reader (clang only); see the
# command in fuzz/CompoundFileFuzz.cpp.
if(TALLYRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The reader's sources are compiled into the target so that libFuzzer's
  # coverage instrumentation reaches them.
  add_executable(compound_file_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/CompoundFileFuzz.cpp
    ${PROJECT_SOURCE_DIR}/xls/CompoundFile.cpp ${PROJECT_SOURCE_DIR}/workbook/Types.cpp)
  target_include_directories(compound_file_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(compound_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(compound_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(compound_file_fuzz PRIVATE ZLIB::ZLIB)
endif()
