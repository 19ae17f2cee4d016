# For the build-time scripts that make files with the fixture toolkit: a
# fresh session folder of their own (SESSION) and kvfix (KVFIX) run as a
# function that stops the build with the toolkit's message when it fails.
set(ENV{KV_SESSION} ${SESSION})
file(REMOVE_RECURSE ${SESSION})

function(kvfix)
  execute_process(COMMAND ${KVFIX} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kvfix ${ARGN}: ${out}${err}")
  endif()
endfunction()
