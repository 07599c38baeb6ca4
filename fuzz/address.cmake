vitrine_fuzz(address ${CMAKE_CURRENT_LIST_DIR}/address_fuzz.cpp
  LIBS vitrine_cloud vitrine_base
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/address_seeds)
