# Seeds: the markup of the model records in resources/ and of the UI tests, each followed by
# the 8-byte trailer the target reads (base size and width; see markup_fuzz.cpp).
vitrine_fuzz(markup ${CMAKE_CURRENT_LIST_DIR}/markup_fuzz.cpp
  LIBS vitrine_ui
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/markup_seeds ${CMAKE_SOURCE_DIR}/resources/ModelData
  OPTIONS "-max_len=8192 -dict=${CMAKE_CURRENT_LIST_DIR}/markup.dict")
