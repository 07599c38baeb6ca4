vitrine_fuzz(image ${CMAKE_CURRENT_LIST_DIR}/image_fuzz.cpp
  LIBS vitrine_assets
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/image_seeds ${VITRINE_TESTDATA}/pngsuite/png)
