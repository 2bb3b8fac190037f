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
tallyra_gtest(xls_oracle_tests LABELS oracle)

# Fuzz targets (see tallyra_fuzz_target in tests/CMakeLists.txt and scripts/fuzz.sh).
tallyra_fuzz_target(compound_file_fuzz CORPUS ../fixtures/cfb/corpus SOURCES fuzz/CompoundFileFuzz.cpp LIBS tallyra_xls)
tallyra_fuzz_target(fuzz_zip_archive CORPUS ../fixtures/zip SOURCES fuzz/FuzzZipArchive.cpp LIBS tallyra_xls)
tallyra_fuzz_target(fuzz_xls_reader CORPUS fuzz/reader_corpus SOURCES fuzz/FuzzXLSReader.cpp LIBS tallyra_xls)

# Zip writer checked by independent readers: Python's zipfile and Info-ZIP's unzip.
add_executable(zip_write_tool ${CMAKE_CURRENT_LIST_DIR}/oracle/ZipWriteTool.cpp)
target_link_libraries(zip_write_tool PRIVATE tallyra_xls)
add_dependencies(oracle_tests zip_write_tool)
if(TALLYRA_ORACLE_PYTHON)
  foreach(reader zipfile unzip)
    add_test(NAME zip_writer_oracle_${reader}
             COMMAND ${TALLYRA_ORACLE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/oracle/check_zip_writer.py
                     $<TARGET_FILE:zip_write_tool> ${reader})
    set_tests_properties(zip_writer_oracle_${reader} PROPERTIES LABELS oracle)
  endforeach()
endif()

# One gtest executable checked against python3-xlrd (and ssconvert), label oracle.
function(tallyra_xls_oracle_test name source)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/oracle/${source})
  target_link_libraries(${name} PRIVATE tallyra_xls GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TALLYRA_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    TALLYRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
    TALLYRA_PYTHON="${TALLYRA_ORACLE_PYTHON}" ${ARGN})
  tallyra_gtest(${name} LABELS oracle)
endfunction()

# The BIFF reader against python3-xlrd: the committed dumps of
# tests/fixtures/biff are still what xlrd reads (--check), and every
# ChemStation REPORT01.xls under the shared samples reads as xlrd reads it.
tallyra_xls_oracle_test(xls_reader_oracle_tests ReaderOracleTest.cpp)
if(TALLYRA_ORACLE_PYTHON)
  add_test(NAME biff_fixture_dumps_oracle
           COMMAND ${TALLYRA_ORACLE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/biff/xlrd_dump.py --check)
  # The same for the reader robustness fixtures (charts, data tables, Excel 3
  # and 4 files, defects passed over).
  add_test(NAME robust_fixture_dumps_oracle
           COMMAND ${TALLYRA_ORACLE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/biff/xlrd_dump.py
                   --check ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/robust)
  set_tests_properties(biff_fixture_dumps_oracle robust_fixture_dumps_oracle PROPERTIES LABELS oracle)
endif()

# The settings reader's formatting tables against python3-xlrd, run live.
tallyra_xls_oracle_test(xls_styles_oracle_tests ReaderStylesOracleTest.cpp
  TALLYRA_STYLES_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/oracle/xlrd_styles.py")

# The BIFF8 writer's files read by python3-xlrd and gnumeric's ssconvert, run
# live; the ChemStation samples are read, written again and compared.
tallyra_xls_oracle_test(xls_writer_oracle_tests WriterOracleTest.cpp)
