# Runs PROGRAM --checksum SEED in separate processes: twice with one seed,
# which must print the same picture checksum, and once with another seed,
# which must print a different one.
function(run_with seed out)
  execute_process(COMMAND ${PROGRAM} --checksum ${seed} OUTPUT_VARIABLE text ERROR_VARIABLE err
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --checksum ${seed} ended with ${status}:\n${text}\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_with(7 first)
run_with(7 second)
run_with(8 other)
message(STATUS "seed 7: ${first}; again: ${second}; seed 8: ${other}")
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the same seed gave different pictures in two processes: '${first}' and '${second}'")
endif()
if(first STREQUAL other)
  message(FATAL_ERROR "seeds 7 and 8 gave the same picture: '${first}'")
endif()
