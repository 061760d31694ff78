# Plays one scenario with the console and compares its transcript with the
# one checked in beside it. The scenario is played from its own folder by
# its name, so that a run that stops names it alike on every machine.
#   -DSORVCON=program -DSCENARIO=file.scn -DEXPECTED=file.transcript -DOUT=file
#   [-DSTATUS=N]  the exit status the run must end with (0 unless given)
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
get_filename_component(folder ${SCENARIO} DIRECTORY)
get_filename_component(name ${SCENARIO} NAME)
execute_process(
  COMMAND ${SORVCON} play ${name} --transcript ${OUT}
  WORKING_DIRECTORY ${folder}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "The scenario ${SCENARIO} ended with exit ${status}, not ${STATUS}:\n${output}${errors}")
endif()
file(READ ${EXPECTED} expected)
file(READ ${OUT} seen)
if(NOT expected STREQUAL seen)
  execute_process(COMMAND diff -u ${EXPECTED} ${OUT} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "The transcript of ${SCENARIO} differs from ${EXPECTED}:\n${difference}\n"
                      "If the change is meant, copy ${OUT} over ${EXPECTED}.")
endif()
