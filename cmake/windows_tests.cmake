# Tests of a cross-built Windows program: GoogleTest built from Debian's
# sources for the target, and every test run under Wine in a prefix of the
# build's own, so the user's Wine is never touched.
if(NOT BUILD_TESTING)
  return()
endif()

set(VORTABOOT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# It defines GTest::gtest and GTest::gtest_main, as find_package(GTest) does.
add_subdirectory(${VORTABOOT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

find_program(VORTABOOT_WINE wine REQUIRED)
set(VORTABOOT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh.in ${CMAKE_BINARY_DIR}/run-under-wine @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine)
# Listing the tests needs Wine too: do it when the tests run, not at every build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
