# Plays one example scenario with the console and compares its transcript
# with the one checked in beside it.
#   -DSORVCON=program -DSCENARIO=file.scn -DEXPECTED=file.transcript -DOUT=file
execute_process(
  COMMAND ${SORVCON} play ${SCENARIO} --transcript ${OUT}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The scenario ${SCENARIO} failed (exit ${status}):\n${output}${errors}")
endif()
file(READ ${EXPECTED} expected)
file(READ ${OUT} seen)
if(NOT expected STREQUAL seen)
  execute_process(COMMAND diff -u ${EXPECTED} ${OUT} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "The transcript of ${SCENARIO} differs from ${EXPECTED}:\n${difference}\n"
                      "If the change is meant, copy ${OUT} over ${EXPECTED}.")
endif()
