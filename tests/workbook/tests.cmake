# Oracle: the default palette and the password verifier against xlrd and xlwt.
add_executable(workbook_palette_dump ${CMAKE_CURRENT_LIST_DIR}/oracle/palette_dump.cpp)
target_link_libraries(workbook_palette_dump PRIVATE tallyra_workbook)
add_dependencies(oracle_tests workbook_palette_dump)
# The Debian python3-xlrd and python3-xlwt packages belong to the system Python.
find_program(TALLYRA_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TALLYRA_SYSTEM_PYTHON3)
  set(TALLYRA_SYSTEM_PYTHON3 python3)
endif()
add_test(NAME workbook_palette_oracle
         COMMAND ${TALLYRA_SYSTEM_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/oracle/palette_oracle.py $<TARGET_FILE:workbook_palette_dump>)
set_tests_properties(workbook_palette_oracle PROPERTIES LABELS oracle)

# Oracle: the committed metric tables of the text measurer against the
# Liberation fonts they were generated from (fonts-liberation, python3-fonttools).
add_test(NAME workbook_text_metrics_oracle
         COMMAND ${TALLYRA_SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/fixtures/fontmetrics/gen_metrics.py --check)
set_tests_properties(workbook_text_metrics_oracle PROPERTIES LABELS oracle SKIP_RETURN_CODE 77)

# The random differential tests run many operations with a full check after
# each; its own model code is optimised so that the sanitizer build stays
# quick. The library it tests keeps the build's flags.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/CellMMURandomTest.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/CellStoreRandomTest.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/CellAreasTest.cpp PROPERTIES COMPILE_OPTIONS "-O2")

# Fuzz target (see tallyra_fuzz_target in tests/CMakeLists.txt and scripts/fuzz.sh):
# number-format masks as a file's FORMAT records give them, each formatting
# the value at the front of the input and a few fixed ones.
tallyra_fuzz_target(fuzz_excel_mask CORPUS fuzz/mask_corpus SOURCES fuzz/FuzzExcelMask.cpp
  LIBS tallyra_workbook OPTIONS -max_len=300)
