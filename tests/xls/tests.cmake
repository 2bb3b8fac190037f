# Zip writer checked by independent readers: Python's zipfile and Info-ZIP's unzip.
add_executable(zip_write_tool ${CMAKE_CURRENT_LIST_DIR}/oracle/ZipWriteTool.cpp)
target_link_libraries(zip_write_tool PRIVATE tallyra_xls)
find_program(TALLYRA_PYTHON3 python3)
if(TALLYRA_PYTHON3)
  foreach(reader zipfile unzip)
    add_test(NAME zip_writer_oracle_${reader}
             COMMAND ${TALLYRA_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/oracle/check_zip_writer.py
                     $<TARGET_FILE:zip_write_tool> ${reader})
    set_tests_properties(zip_writer_oracle_${reader} PROPERTIES LABELS oracle)
  endforeach()
endif()

# Zip reader fuzzer (clang only): cmake -DTALLYRA_FUZZ=ON with CXX=clang++, then
#   build/tests/fuzz_zip_archive -max_total_time=60 tests/fixtures/zip
if(TALLYRA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Coverage feedback from the library as well as from the target.
  target_compile_options(tallyra_xls PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(fuzz_zip_archive ${CMAKE_CURRENT_LIST_DIR}/fuzz/FuzzZipArchive.cpp)
  target_compile_options(fuzz_zip_archive PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_zip_archive PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_zip_archive PRIVATE tallyra_xls)
endif()
