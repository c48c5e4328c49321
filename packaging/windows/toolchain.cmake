# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads flavour, for std::thread), into programs that need nothing
# installed: the C++ and threads run-times are linked in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Libraries from mingw's root, and from the folder that deps.sh fills,
# which the windows preset adds.
if(NOT CMAKE_FIND_ROOT_PATH)
  set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# zlib's static library, not its import library (which needs zlib1.dll).
set(ZLIB_USE_STATIC_LIBS ON)
