vitrine_fuzz(gltf ${CMAKE_CURRENT_LIST_DIR}/gltf_fuzz.cpp
  LIBS vitrine_assets
  SEEDS ${CMAKE_SOURCE_DIR}/tests/platform/assets/data ${CMAKE_SOURCE_DIR}/tests/platform/assets/broken
        ${CMAKE_SOURCE_DIR}/resources/Objects ${VITRINE_TESTDATA}/gltf-validator/test)
target_compile_definitions(fuzz_gltf PRIVATE VITRINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
