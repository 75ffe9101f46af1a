# The sample's site in a headless browser: the documents it builds from the pages, their links
# and screenshots. Included by tests/CMakeLists.txt; the logic is in
# tests/browser/site_in_browser.sh. Without a browser the test reports itself skipped (status 77).

find_program(KIVRA_BASH bash)
if(NOT KIVRA_BASH OR NOT TARGET sample)
  return()
endif()

add_test(NAME kivra_site_in_browser
  COMMAND ${KIVRA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/browser/site_in_browser.sh
          $<TARGET_FILE:kivra> ${CMAKE_BINARY_DIR}/sample/SAMPLE.NG)
set_tests_properties(kivra_site_in_browser PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 60
  LABELS "browser")
