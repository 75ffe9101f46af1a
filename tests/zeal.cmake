# The sample's docset and its edited copy's in Zeal under a virtual X server, and their indexes
# (and those of the demo guide and shaped guides) through the sqlite3 shell. Included by
# tests/CMakeLists.txt; the logic is in tests/zeal/docset_in_zeal.sh.
# Without the programs it needs the test reports itself skipped (status 77).

find_program(KIVRA_BASH bash)
if(NOT KIVRA_BASH OR NOT TARGET sample)
  return()
endif()

# The demo guide and shaped guides, written out by write_guides, when it is built.
set(KIVRA_ZEAL_GUIDES "")
if(TARGET write_guides)
  set(KIVRA_ZEAL_GUIDES $<TARGET_FILE:write_guides>)
  add_dependencies(kivra_tests write_guides)
endif()
add_test(NAME kivra_docset_in_zeal
  COMMAND ${KIVRA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/zeal/docset_in_zeal.sh
          $<TARGET_FILE:kivra> ${CMAKE_BINARY_DIR}/sample/SAMPLE.NG ${KIVRA_ZEAL_GUIDES})
set_tests_properties(kivra_docset_in_zeal PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  LABELS "zeal")
