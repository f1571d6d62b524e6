# Tests of the cross build run under Wine. One wineserver serves the whole run: a fixture starts it before the
# first test (creating the prefix when needed) and stops it after the last, so the tests neither start a
# server each nor race to create the prefix. Tests that run under Wine add OVELO_EMULATED_TEST_PROPERTIES.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 OVELO_WINE_PREFIX)
add_test(NAME wine.start COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-server start ${OVELO_WINE_PREFIX})
add_test(NAME wine.stop COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-server stop ${OVELO_WINE_PREFIX})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
set(OVELO_EMULATED_TEST_PROPERTIES FIXTURES_REQUIRED wine)
