# cmake -DCOMMAND="exe;arg;..." -DOUTPUT=file -P RunToFile.cmake
# Runs the command with its standard output into OUTPUT; fails the build when it fails.
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${COMMAND} failed: ${result}")
endif()
