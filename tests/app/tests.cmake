# The program itself, started as a process by the single-instance tests.
if(TARGET app_tests AND TARGET tallyra)
  add_dependencies(app_tests tallyra)
  target_compile_definitions(app_tests PRIVATE TALLYRA_APP_EXE="$<TARGET_FILE:tallyra>")
endif()
