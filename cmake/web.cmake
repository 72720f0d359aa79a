# The web player (`make web`): the lesson code and the toolkit compiled as
# they are with Emscripten, the web host of src/hosts/web, and the page of
# apps/quillplay-web, in this build folder: index.html, quillplay.js,
# quillplay.wasm and the tour as the default lesson, tour.zip.

set(QUILL_WEB_FONT /usr/share/unifont/unifont.hex CACHE FILEPATH
    "The 8 x 16 font whose glyphs are packed into the page (GNU Unifont's by default)")
find_program(QUILL_HOST_CXX NAMES g++ c++ REQUIRED)

# Every subsystem folder of the player: all of src/ but the hosts and the
# authoring toolchain.
file(GLOB src_dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
set(WEB_SRC)
foreach(dir ${src_dirs})
  get_filename_component(name ${dir} NAME)
  if(IS_DIRECTORY ${dir} AND NOT name STREQUAL "hosts" AND NOT name STREQUAL "authoring")
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND WEB_SRC ${found})
  endif()
endforeach()
# The page reads no font: its glyphs are packed in (below).
list(REMOVE_ITEM WEB_SRC ${CMAKE_SOURCE_DIR}/src/toolkit/cell_font.cpp)
file(GLOB web_host_src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/hosts/web/*.cpp
     ${CMAKE_SOURCE_DIR}/apps/quillplay-web/*.cpp)
list(APPEND WEB_SRC ${web_host_src} ${CMAKE_SOURCE_DIR}/src/hosts/common/pixel_screen.cpp
     ${CMAKE_SOURCE_DIR}/src/hosts/common/text_look.cpp)

# The glyphs: taken from the font at build time by pack_font, a tool built
# for this machine with its own compiler, into a source of this folder.
set(PACK_FONT ${CMAKE_BINARY_DIR}/pack_font)
set(PACK_FONT_SRC tools/pack_font.cpp src/toolkit/cell_font.cpp src/toolkit/cp437.cpp
    src/toolkit/cp437_table.cpp)
add_custom_command(OUTPUT ${PACK_FONT}
  COMMAND ${QUILL_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src ${PACK_FONT_SRC} -lz -o ${PACK_FONT}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${PACK_FONT_SRC} src/toolkit/cell_font.h
  COMMENT "Building pack_font for this machine" VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packed_font.cpp
  COMMAND ${PACK_FONT} ${QUILL_WEB_FONT} ${CMAKE_BINARY_DIR}/packed_font.cpp
  DEPENDS ${PACK_FONT} ${QUILL_WEB_FONT}
  COMMENT "Packing the page's glyphs from ${QUILL_WEB_FONT}" VERBATIM)
list(APPEND WEB_SRC ${CMAKE_BINARY_DIR}/packed_font.cpp)

set(WEB_HOST_JS ${CMAKE_SOURCE_DIR}/src/hosts/web/web_host.js)
set(WEB_PAGE_JS ${CMAKE_SOURCE_DIR}/apps/quillplay-web/page.js)
add_executable(quillplay ${WEB_SRC})
set_target_properties(quillplay PROPERTIES SUFFIX ".js" LINK_DEPENDS "${WEB_HOST_JS};${WEB_PAGE_JS}")
target_include_directories(quillplay PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(quillplay PRIVATE
  # The lesson waits synchronously; Asyncify turns each wait into a return to
  # the browser and a resumption. Its stack of unwound frames needs room for
  # the deepest wait (a topic over the help list over a pause bar).
  -sASYNCIFY -sASYNCIFY_IMPORTS=qp_sleep -sASYNCIFY_STACK_SIZE=262144
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM
  -sEXPORTED_FUNCTIONS=_qp_play -sEXPORTED_RUNTIME_METHODS=FS,ccall
  --no-entry
  --js-library ${WEB_HOST_JS} --pre-js ${WEB_PAGE_JS})

# The page and the default lesson.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/apps/quillplay-web/index.html ${CMAKE_BINARY_DIR}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/apps/quillplay-web/index.html VERBATIM)
file(GLOB tour_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/examples/tour ${CMAKE_SOURCE_DIR}/examples/tour/*)
list(FILTER tour_files EXCLUDE REGEX "\\.(yaml|keys)$")
list(TRANSFORM tour_files PREPEND ${CMAKE_SOURCE_DIR}/examples/tour/ OUTPUT_VARIABLE tour_paths)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tour.zip
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/tour.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/tour.zip --format=zip ${tour_files}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/examples/tour
  DEPENDS ${tour_paths}
  COMMENT "Packing examples/tour as the page's default lesson" VERBATIM)
add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/tour.zip quillplay)
