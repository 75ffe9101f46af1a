# The browser reader (web/): the JavaScript module under node's test runner against full runs of
# this build's kivra, the page in a headless browser against the export's pages, and the
# reader installed with the program and written by `kivra --web`. Included by
# tests/CMakeLists.txt. Without the reader (KIVRA_WEB off: no Emscripten or node, or a sanitizer
# build) or the browser, each test reports itself skipped (status 77) and says why.

find_program(KIVRA_BASH bash)
if(NOT KIVRA_BASH OR NOT TARGET sample OR NOT TARGET write_guides)
  return()
endif()

# The kit's databases for the tests: the demo guide, 40 shaped guides, the damaged table.
set(KIVRA_WEB_GUIDES ${CMAKE_BINARY_DIR}/web-guides)
add_custom_command(OUTPUT ${KIVRA_WEB_GUIDES}/GUIDES.TXT
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KIVRA_WEB_GUIDES}
  COMMAND write_guides ${KIVRA_WEB_GUIDES} 40
  DEPENDS write_guides VERBATIM)
add_custom_target(kivra_web_guides ALL DEPENDS ${KIVRA_WEB_GUIDES}/GUIDES.TXT)

set(_kivra_web_skip)
if(NOT KIVRA_WEB)
  set(_kivra_web_skip "the browser reader is not built (KIVRA_WEB is off: it needs Emscripten and node, Debian packages emscripten and nodejs, and is left out of sanitizer, fuzz and portable builds)")
endif()

# name, labels, command...: a test, or one that says why it is skipped.
function(kivra_web_test name labels)
  if(_kivra_web_skip)
    add_test(NAME ${name} COMMAND ${KIVRA_BASH} -c "echo 'SKIP: ${_kivra_web_skip}'; exit 77")
  else()
    add_test(NAME ${name} COMMAND ${ARGN})
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS "${labels}")
endfunction()

kivra_web_test(kivra_web_module "web"
  ${CMAKE_COMMAND} -E env KIVRA_BINARY=$<TARGET_FILE:kivra> KIVRA_WEB_FOLDER=${KIVRA_WEB_FOLDER}
    KIVRA_SAMPLE=${CMAKE_BINARY_DIR}/sample/SAMPLE.NG KIVRA_GUIDES=${KIVRA_WEB_GUIDES}
    ${KIVRA_NODE} --test ${PROJECT_SOURCE_DIR}/web/test/)

kivra_web_test(kivra_web_in_browser "web;browser"
  ${KIVRA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/browser/web_reader.sh $<TARGET_FILE:kivra> ${KIVRA_WEB_FOLDER}
    ${CMAKE_BINARY_DIR}/sample/SAMPLE.NG ${KIVRA_WEB_GUIDES})

# Installs the build (the install tests take turns on its manifest).
kivra_web_test(kivra_web_installed "web;install"
  ${KIVRA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/web/installed_reader.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
    ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR} ${KIVRA_WEB_FOLDER} ${CMAKE_BINARY_DIR}/sample/SAMPLE.NG)
set_tests_properties(kivra_web_installed PROPERTIES RESOURCE_LOCK kivra_install_tree)

unset(_kivra_web_skip)
