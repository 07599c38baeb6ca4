# The browser build's app: its composition root, its main and the site it is served from, a
# folder of plain files (build-web/site):
#   index.html     the page (platform/web/index.html): a full-page canvas and a hidden text input
#   vitrine.js     emscripten's loader, vitrine.wasm the app
#   vitrine.data   the packaged files: resources/ as /resources, the bundled fonts as /fonts
#   fonts/         the fallback fonts the page fetches once its first frame is shown (into
#                  /fonts): the large ones the sample catalogue's first screens never use
#   bucket/        the sample bucket, as the desktop build finds it beside the source tree
# The fonts are the Debian files the desktop finds through fontconfig, copied from the system
# at build time: the family's four faces and the fallbacks in fontconfig's order.
set(VITRINE_WEB_FONT_FACES DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSans-Oblique.ttf DejaVuSans-BoldOblique.ttf
    CACHE STRING "The bundled family's regular, bold, oblique and bold-oblique files")
set(VITRINE_WEB_FALLBACK_FONTS Loma.ttf wqy-microhei.ttc Lohit-Devanagari.ttf Symbola_hint.ttf
    CACHE STRING "The bundled fallback fonts, in the order a missing character is looked for")
set(VITRINE_WEB_LATER_FONTS wqy-microhei.ttc Symbola_hint.ttf
    CACHE STRING "Those of the fallback fonts that are fetched after the first frame, not packaged")
set(VITRINE_WEB_FONT_ROOT /usr/share/fonts CACHE PATH "Where the bundled fonts are copied from")

set(site ${CMAKE_BINARY_DIR}/site)
set(fonts ${CMAKE_BINARY_DIR}/fonts)
foreach(name IN LISTS VITRINE_WEB_LATER_FONTS)
  if(NOT name IN_LIST VITRINE_WEB_FALLBACK_FONTS)
    message(FATAL_ERROR "web: the later font ${name} is not one of VITRINE_WEB_FALLBACK_FONTS")
  endif()
endforeach()
set(font_files)       # packaged
set(later_fonts)      # served beside the page, in the fallback order
set(later_font_files)
foreach(name IN LISTS VITRINE_WEB_FONT_FACES VITRINE_WEB_FALLBACK_FONTS)
  file(GLOB_RECURSE found "${VITRINE_WEB_FONT_ROOT}/*/${name}")
  if(NOT found)
    message(FATAL_ERROR "web: the font ${name} is not under ${VITRINE_WEB_FONT_ROOT} (tools/packages.txt names its package)")
  endif()
  list(GET found 0 source)
  if(name IN_LIST VITRINE_WEB_LATER_FONTS)
    set(target ${site}/fonts/${name})
    list(APPEND later_fonts ${name})
    list(APPEND later_font_files ${target})
  else()
    set(target ${fonts}/${name})
    list(APPEND font_files ${target})
  endif()
  add_custom_command(OUTPUT ${target} COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target} DEPENDS ${source} VERBATIM)
endforeach()
add_custom_target(vitrine_web_fonts DEPENDS ${font_files} ${later_font_files})
list(JOIN VITRINE_WEB_FONT_FACES "|" faces_joined)
list(JOIN VITRINE_WEB_FALLBACK_FONTS "|" fallbacks_joined)
list(JOIN later_fonts "|" later_joined)

add_library(vitrine_app_web web_backends.cpp web_backends.h)
target_link_libraries(vitrine_app_web PUBLIC vitrine_app vitrine_web)
target_compile_definitions(vitrine_app_web PRIVATE VITRINE_WEB_FONT_FACES="${faces_joined}"
                                                   VITRINE_WEB_FALLBACK_FONTS="${fallbacks_joined}"
                                                   VITRINE_WEB_LATER_FONTS="${later_joined}")

add_executable(vitrine web_main.cpp)
target_link_libraries(vitrine PRIVATE vitrine_app_web)
add_dependencies(vitrine vitrine_web_fonts)
set_target_properties(vitrine PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(vitrine PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  # the page's window.vitrine hands scripts in (web_backends.cpp)
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sENVIRONMENT=web
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources"
  "SHELL:--preload-file ${fonts}@/fonts")
file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set_property(TARGET vitrine APPEND PROPERTY LINK_DEPENDS ${resource_files} ${font_files})

file(GLOB_RECURSE bucket_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bucket/*)
add_custom_command(OUTPUT ${site}/index.html ${site}/bucket.stamp
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/index.html ${site}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${site}/bucket
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/bucket ${site}/bucket
  COMMAND ${CMAKE_COMMAND} -E touch ${site}/bucket.stamp
  DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/index.html ${bucket_files} VERBATIM)
add_custom_target(vitrine_site ALL DEPENDS ${site}/index.html ${site}/bucket.stamp)
add_dependencies(vitrine_site vitrine)

# What the page fetches before the app starts (platform/web/page_files.js): the site's
# config.json, and a resources package the page's ?resources= names. The site ships a
# config.json with the default bucket, for a museum to edit.
set(page_files_js ${CMAKE_SOURCE_DIR}/src/platform/web/page_files.js)
target_link_options(vitrine PRIVATE "SHELL:--pre-js ${page_files_js}")
set_property(TARGET vitrine APPEND PROPERTY LINK_DEPENDS ${page_files_js})
add_custom_command(OUTPUT ${site}/config.json
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/config.json ${site}/config.json
  DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/config.json VERBATIM)
add_custom_target(vitrine_site_config ALL DEPENDS ${site}/config.json)
