# Inputs up to 70000 bytes, so that lines past the 64 KiB line limit are tried too. The options
# are one string: run_fuzz.sh splits them at spaces (a CMake list would join them with ";").
vitrine_fuzz(script ${CMAKE_CURRENT_LIST_DIR}/script_fuzz.cpp
  LIBS vitrine_app
  SEEDS ${CMAKE_SOURCE_DIR}/tests/scenario
  OPTIONS "-dict=${CMAKE_CURRENT_LIST_DIR}/script.dict -max_len=70000")
