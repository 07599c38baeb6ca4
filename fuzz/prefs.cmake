vitrine_fuzz(prefs ${CMAKE_CURRENT_LIST_DIR}/prefs_fuzz.cpp
  LIBS vitrine_prefs_desktop nlohmann_json::nlohmann_json
  OPTIONS -dict=${CMAKE_CURRENT_LIST_DIR}/prefs.dict
  SEEDS ${CMAKE_SOURCE_DIR}/tests/platform/prefs/data)
