# cmake -DSOURCE=DIR -P fuzz_timeout_test.cmake: the ctest limit of a fuzz case leaves every
# asked-for run room to finish (loading, one slow input, the final report), whatever its length,
# and a value that is not a whole number of seconds is refused when configuring.
include(${SOURCE}/fuzz/support/timeout.cmake)
foreach(seconds 1 20 599 600 601 3600 86400)
  vitrine_fuzz_timeout(${seconds} limit)
  math(EXPR least "${seconds} + ${seconds} / 10 + 60")
  if(limit LESS least)
    message(FATAL_ERROR "a ${seconds} s fuzz run gets a ctest limit of ${limit} s, less than ${least} s")
  endif()
  message(STATUS "${seconds} s -> ${limit} s")
endforeach()
if(DEFINED BAD)
  vitrine_fuzz_timeout("${BAD}" limit)  # must stop here
  message(STATUS "accepted")
else()
  foreach(bad 0 -5 10m 1e3 "")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DBAD=${bad} -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "is not a whole number of seconds")
      message(FATAL_ERROR "VITRINE_FUZZ_SECONDS \"${bad}\" was not refused: ${out}${err}")
    endif()
  endforeach()
endif()
