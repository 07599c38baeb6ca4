vitrine_fuzz(records ${CMAKE_CURRENT_LIST_DIR}/records_fuzz.cpp
  LIBS vitrine_catalogue
  OPTIONS -dict=${CMAKE_CURRENT_LIST_DIR}/records.dict
  SEEDS ${CMAKE_SOURCE_DIR}/resources/Languages ${CMAKE_SOURCE_DIR}/resources/ModelData
        ${CMAKE_SOURCE_DIR}/tests/platform/assets/records)
target_compile_definitions(fuzz_records PRIVATE VITRINE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
