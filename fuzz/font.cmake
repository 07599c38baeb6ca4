vitrine_fuzz(font ${CMAKE_CURRENT_LIST_DIR}/font_fuzz.cpp
  LIBS vitrine_font vitrine_ui_fonts
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/font_seeds)
