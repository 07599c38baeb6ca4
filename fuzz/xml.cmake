# The XML reader and the locale parser, seeded with the shipped locale tables, the scenario
# fixtures and a sample of small conformance-suite documents (when that suite is present).
file(GLOB xml_seed_tables ${CMAKE_SOURCE_DIR}/resources/*_Locales.xml
                          ${CMAKE_SOURCE_DIR}/tests/scenario/data/*.xml
                          ${CMAKE_SOURCE_DIR}/tests/scenario/data/broken/*_Locales.xml)
file(GLOB xml_seed_suite ${VITRINE_TESTDATA}/xmlconf/xmltest/not-wf/sa/*.xml
                         ${VITRINE_TESTDATA}/xmlconf/xmltest/valid/sa/*.xml
                         ${VITRINE_TESTDATA}/xmlconf/eduni/namespaces/1.0/*.xml)
vitrine_fuzz(xml ${CMAKE_CURRENT_LIST_DIR}/xml_fuzz.cpp
  LIBS vitrine_localization
  SEEDS ${xml_seed_tables} ${xml_seed_suite}
  OPTIONS "-dict=${CMAKE_CURRENT_LIST_DIR}/xml.dict -max_len=65536")
