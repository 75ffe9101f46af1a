# The WebAssembly form of KIVRA (KIVRA_WASM, with Emscripten's toolchain: cmake --preset wasm,
# or emcmake cmake -DKIVRA_WASM=ON): the layers that read a guide and plan its site, compiled
# as they stand for one thread and no file system of the host (the page hands the module the
# database's bytes, which it reads from a file of its memory), and the browser reader's folder
# in build/web: the page, its scripts, the module and the JavaScript module for programs.
#
# Included by the top-level CMakeLists.txt, which defines nothing else in this form.

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KIVRA_WASM builds with Emscripten's toolchain: cmake --preset wasm, "
                      "or emcmake cmake -S . -B build-wasm -DKIVRA_WASM=ON")
endif()

# Emscripten's optimizer loads Node modules; Debian keeps them (acorn) under /usr/share/nodejs.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs)
  set(KIVRA_NODE_PATH /usr/share/nodejs)
else()
  set(KIVRA_NODE_PATH "$ENV{NODE_PATH}")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${KIVRA_NODE_PATH})

# Every layer the reader needs, as a library, so that the module takes only what it calls. Left
# out, as what can't exist in a page: the terminal reader (ncurses), the docset (SQLite), the
# shelf's processes, the build from sources, the rest of the driver.
file(GLOB KIVRA_WASM_CORE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/io/*.cpp ${PROJECT_SOURCE_DIR}/src/ngdb/*.cpp ${PROJECT_SOURCE_DIR}/src/index/*.cpp
  ${PROJECT_SOURCE_DIR}/src/writers/text_lines.cpp ${PROJECT_SOURCE_DIR}/src/writers/site/*.cpp
  ${PROJECT_SOURCE_DIR}/src/writers/sources/*.cpp ${PROJECT_SOURCE_DIR}/src/driver/options.cpp)
add_library(kivra_wasm_core STATIC ${KIVRA_WASM_CORE_SOURCES})
target_include_directories(kivra_wasm_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(kivra_wasm_core PRIVATE ${KIVRA_WARNINGS})
target_compile_options(kivra_wasm_core PUBLIC -fwasm-exceptions)
target_compile_definitions(kivra_wasm_core PRIVATE KIVRA_VERSION="${PROJECT_VERSION}")

# The module: kivra.js (Emscripten's loader, a script that defines KivraCore) and kivra.wasm.
# The page hands it the module's bytes itself (wasmBinary), so the loader never fetches.
set(KIVRA_WASM_EXPORTS _WebOpenGuide _WebGuidePage _WebGuideText _WebGuideEntries _WebStyleSheet _malloc _free)
string(REPLACE ";" "," _kivra_exports "${KIVRA_WASM_EXPORTS}")
add_executable(kivra_wasm ${PROJECT_SOURCE_DIR}/src/web/web_guide.cpp ${PROJECT_SOURCE_DIR}/src/web/module/exports.cpp)
target_link_libraries(kivra_wasm PRIVATE kivra_wasm_core)
target_compile_options(kivra_wasm PRIVATE ${KIVRA_WARNINGS})
set_target_properties(kivra_wasm PROPERTIES OUTPUT_NAME kivra SUFFIX .js
                                            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)
target_link_options(kivra_wasm PRIVATE
  -fwasm-exceptions
  -sMODULARIZE=1 -sEXPORT_NAME=KivraCore -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=${_kivra_exports}
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8)
unset(_kivra_exports)
target_link_options(kivra_wasm PRIVATE -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0)

# The reader's folder: the page and its scripts as they stand in web/, the JavaScript module and
# its package.json (installable with npm from the folder), the module, the export's style sheet
# and the module's bytes for a page opened from a file.
find_program(KIVRA_NODE NAMES node nodejs REQUIRED)
set(KIVRA_WEB_FOLDER ${CMAKE_BINARY_DIR}/web)
set(KIVRA_WEB_SOURCES index.html reader.js reader.css kivra-guide.js kivra.mjs)
set(_kivra_copied)
foreach(_f IN LISTS KIVRA_WEB_SOURCES)
  add_custom_command(OUTPUT ${KIVRA_WEB_FOLDER}/${_f}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${_f} ${KIVRA_WEB_FOLDER}/${_f}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${_f} VERBATIM)
  list(APPEND _kivra_copied ${KIVRA_WEB_FOLDER}/${_f})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/web/package.json.in ${KIVRA_WEB_FOLDER}/package.json @ONLY)
add_custom_command(OUTPUT ${KIVRA_WEB_FOLDER}/kivra.css ${KIVRA_WEB_FOLDER}/kivra-wasm.js
  COMMAND ${KIVRA_NODE} ${PROJECT_SOURCE_DIR}/web/finish_folder.cjs ${KIVRA_WEB_FOLDER}
  DEPENDS kivra_wasm ${PROJECT_SOURCE_DIR}/web/finish_folder.cjs VERBATIM)
add_custom_target(kivra_web_folder ALL DEPENDS ${_kivra_copied} ${KIVRA_WEB_FOLDER}/kivra.css ${KIVRA_WEB_FOLDER}/kivra-wasm.js)
unset(_kivra_copied)
unset(_f)
