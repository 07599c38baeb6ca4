vitrine_fuzz(script ${CMAKE_CURRENT_LIST_DIR}/script_fuzz.cpp
  LIBS vitrine_app
  SEEDS ${CMAKE_SOURCE_DIR}/tests/scenario
  OPTIONS -dict=${CMAKE_CURRENT_LIST_DIR}/script.dict)
