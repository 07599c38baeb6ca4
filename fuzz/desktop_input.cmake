vitrine_fuzz(desktop_input ${CMAKE_CURRENT_LIST_DIR}/desktop_input_fuzz.cpp
  LIBS vitrine_render
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/desktop_input)
