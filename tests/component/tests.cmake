# The component against python3-xlrd run live: every ChemStation REPORT01.xls
# under the shared samples, loaded through TXLSDocument and read through the
# worksheet API, equals xlrd_dump.py's cells section; a workbook written
# through the component reads in xlrd, LibreOffice and gnumeric as written. Debian installs xlrd for
# /usr/bin/python3, which is preferred over any other python3 on the PATH.
find_program(TALLYRA_COMPONENT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TALLYRA_COMPONENT_PYTHON)
  find_program(TALLYRA_COMPONENT_PYTHON NAMES python3)
endif()
# LibreOffice reads back what the writer wrote (soffice --convert-to fods).
find_program(TALLYRA_SOFFICE NAMES soffice libreoffice)
if(NOT TALLYRA_SOFFICE)
  set(TALLYRA_SOFFICE "")
endif()
file(GLOB component_oracle_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/oracle/*.cpp)
add_executable(component_oracle_tests ${component_oracle_srcs})
target_link_libraries(component_oracle_tests PRIVATE tallyra_component GTest::gtest GTest::gtest_main)
target_compile_definitions(component_oracle_tests PRIVATE
  TALLYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TALLYRA_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TALLYRA_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/../shared/samples"
  TALLYRA_PYTHON="${TALLYRA_COMPONENT_PYTHON}"
  TALLYRA_SOFFICE="${TALLYRA_SOFFICE}")
tallyra_gtest(component_oracle_tests LABELS oracle)

# Fuzz targets (see tallyra_fuzz_target in tests/CMakeLists.txt and scripts/fuzz.sh):
# the application's road into a file (any bytes loaded by TXLSDocument, every
# cell read back), seeded with independent and damaged workbooks; and the
# decoding of defined names' tokens.
tallyra_fuzz_target(fuzz_xls_document
  CORPUS fuzz/document_corpus ../fixtures/robust ../fixtures/rstring ../fixtures/names ../fixtures/cfb/corpus
  SOURCES fuzz/FuzzXLSDocument.cpp LIBS tallyra_component)
tallyra_fuzz_target(fuzz_decode_formula CORPUS fuzz/formula_corpus SOURCES fuzz/FuzzDecodeFormula.cpp
  LIBS tallyra_component OPTIONS -max_len=512)
