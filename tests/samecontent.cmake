# Builds the sample book anew and checks it matches the bundled one.
execute_process(COMMAND ${MKSAMPLE} ${OUT} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "mksample failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${BUNDLED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "samples/sample.inf is not what samples/mksample.cc builds; run make sample")
endif()
