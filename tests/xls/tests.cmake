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
