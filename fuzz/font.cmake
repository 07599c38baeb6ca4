vitrine_fuzz(font ${CMAKE_CURRENT_LIST_DIR}/font_fuzz.cpp
  LIBS vitrine_font
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/font_seeds)
