# The sample's docset in Zeal under a virtual X server, and its index through the sqlite3
# shell. Included by tests/CMakeLists.txt; the logic is in tests/zeal/docset_in_zeal.sh.
# Without the programs it needs the test reports itself skipped (status 77).

find_program(KIVRA_BASH bash)
if(NOT KIVRA_BASH OR NOT TARGET sample)
  return()
endif()

add_test(NAME kivra_docset_in_zeal
  COMMAND ${KIVRA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/zeal/docset_in_zeal.sh
          $<TARGET_FILE:kivra> ${CMAKE_BINARY_DIR}/sample/SAMPLE.NG)
set_tests_properties(kivra_docset_in_zeal PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  LABELS "zeal")
