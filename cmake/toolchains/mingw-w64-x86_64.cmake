# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, which C++20's
# threads and mutexes need), and runs the test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(quillory_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quillory_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quillory_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${quillory_triplet}-windres)

# Libraries cross-built for this toolchain (md4c) live under this prefix in the build tree.
if(NOT QUILLORY_WINDOWS_DEPS)
  get_filename_component(QUILLORY_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps" ABSOLUTE)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLORY_WINDOWS_DEPS)

# Headers, libraries and packages come from the cross prefixes only; programs run during the build
# come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${quillory_triplet} ${QUILLORY_WINDOWS_DEPS}/md4c)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config searches the cross-built packages in place of the host's.
set(ENV{PKG_CONFIG_LIBDIR} ${QUILLORY_WINDOWS_DEPS}/md4c/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(QUILLORY_WINE NAMES wine wine64)
if(QUILLORY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../tests/windows/run-in-wine.sh)
endif()
