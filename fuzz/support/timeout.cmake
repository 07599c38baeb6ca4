# vitrine_fuzz_timeout(SECONDS OUT): the ctest time limit of a fuzz case asked to run for
# SECONDS (a whole number, 1 or more). Past the run itself the case loads its corpus, may be
# inside an input when the time is up (libFuzzer lets one take up to 10 s), and writes its
# final stats and leak report: it gets a tenth more and two minutes, so the limit grows with
# the time asked for and is never what stops a run that is on time.
function(vitrine_fuzz_timeout seconds out)
  if(NOT seconds MATCHES "^[1-9][0-9]*$" OR seconds GREATER 10000000)
    message(FATAL_ERROR "VITRINE_FUZZ_SECONDS: \"${seconds}\" is not a whole number of seconds (1 to 10000000)")
  endif()
  math(EXPR limit "${seconds} + ${seconds} / 10 + 120")
  set(${out} ${limit} PARENT_SCOPE)
endfunction()
