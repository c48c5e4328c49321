# Builds the sample book anew and checks it matches the bundled one. RUN:
# what runs a program built for another system (Wine), if anything.
execute_process(COMMAND ${RUN} ${MKSAMPLE} ${OUT} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "mksample failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${BUNDLED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "samples/sample.inf is not what samples/mksample.cc builds; run make sample")
endif()
