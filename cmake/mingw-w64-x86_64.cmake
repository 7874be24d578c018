# Builds ゾルカ for 64-bit Windows with Debian's mingw-w64, on its POSIX
# thread model (std::thread and std::mutex need it; the win32 one has none).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZORUKA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORUKA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORUKA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORUKA_MINGW_TRIPLE}-windres)

# Libraries and headers only from the cross tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORUKA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A program that imports only Windows' own DLLs runs from wherever it is
# copied: the C++ runtime, libgcc and winpthread are linked in. The header
# carries no time of linking, so that the same source links to the same
# bytes; Windows reads the field for nothing a program needs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
# Neither the source folder nor the build folder leaves a trace in what is
# built (file names in messages and debugging information).
get_filename_component(ZORUKA_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${ZORUKA_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

# Test programs run under wine (tests/windows/wine-run.sh keeps it quiet and
# in the prefix the caller chose). gtest_discover_tests lists the tests when
# ctest starts rather than after each link, so building needs no wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
