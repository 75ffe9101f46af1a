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

# A guide's site in its code page, as the browser shows its text (tests/browser/code_page_site.sh).
add_test(NAME kivra_code_page_site_in_browser
  COMMAND ${KIVRA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/browser/code_page_site.sh $<TARGET_FILE:kivra>)
set_tests_properties(kivra_code_page_site_in_browser PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  LABELS "browser")

# The sites as readers with needs meet them (tests/browser/accessibility.py, through the
# browser's DevTools protocol): the sample, a shaped guide, a guide of many entries and a shelf.
# Without python3 or a browser the test reports itself skipped.
if(NOT TARGET write_guides)
  return()
endif()
find_program(KIVRA_PYTHON python3)
if(KIVRA_PYTHON)
  add_test(NAME kivra_site_accessibility
    COMMAND ${KIVRA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/browser/accessibility.py
            $<TARGET_FILE:kivra> $<TARGET_FILE:write_guides> ${CMAKE_BINARY_DIR}/sample/SAMPLE.NG)
else()
  add_test(NAME kivra_site_accessibility
    COMMAND ${KIVRA_BASH} -c "echo 'SKIP: no python3 to drive the browser (Debian package python3)'; exit 77")
endif()
set_tests_properties(kivra_site_accessibility PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 300
  LABELS "browser")

# The search as a reader types it (tests/browser/search_table.py): a table of queries over a
# guide written for it, the pages of results of a guide of 250 matches, a shelf's ranking and
# its choice of one guide. Without python3 or a browser the test reports itself skipped.
if(KIVRA_PYTHON)
  add_test(NAME kivra_search_table
    COMMAND ${KIVRA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/browser/search_table.py
            $<TARGET_FILE:kivra> $<TARGET_FILE:write_guides>)
  set_tests_properties(kivra_search_table PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    LABELS "browser")
endif()
