# GoogleTest built with the cross compiler from Debian's sources (package
# googletest), for test programs that run under wine: Debian ships no
# GoogleTest for mingw-w64. The targets are GTest::gtest and
# GTest::gtest_main as find_package(GTest) gives them, and a package file
# of our own makes find_package(GTest) find these.
set(ZORUKA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for builds without a GoogleTest of the target")
if(NOT EXISTS ${ZORUKA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${ZORUKA_GOOGLETEST_SOURCE} (scripts/setup-debian.sh installs googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its code is not ours to hold to our warnings.
get_directory_property(zoruka_options COMPILE_OPTIONS)
# Built for a quick compile: how fast the framework itself runs does not matter.
set_directory_properties(PROPERTIES COMPILE_OPTIONS "-O1")
add_subdirectory(${ZORUKA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${zoruka_options}")

file(WRITE ${CMAKE_BINARY_DIR}/googletest-package/GTestConfig.cmake
  "# Made by cmake/googletest-from-source.cmake: the targets exist already.\nset(GTest_FOUND TRUE)\n")
set(GTest_DIR ${CMAKE_BINARY_DIR}/googletest-package CACHE PATH "" FORCE)
