find_package(SDL2 CONFIG REQUIRED)
vitrine_fuzz(desktop_input ${CMAKE_CURRENT_LIST_DIR}/desktop_input_fuzz.cpp
  LIBS vitrine_desktop SDL2::SDL2
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/desktop_input)
