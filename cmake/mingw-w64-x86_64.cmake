# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVELMORA_WIN_DEPS=<prefix made by scripts/windows/deps.sh> -DVELMORA_TESTS=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_WIN_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_WIN_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_WIN_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_WIN_HOST}-windres)

set(VELMORA_WIN_DEPS "" CACHE PATH "Prefix of the cross-built dependencies (scripts/windows/deps.sh)")
if(NOT VELMORA_WIN_DEPS)
  message(FATAL_ERROR "Set VELMORA_WIN_DEPS to the prefix that scripts/windows/deps.sh prints")
endif()
# Try-compiles run in their own projects and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WIN_DEPS)

# Libraries and headers come from the prefix and MinGW's own tree (zlib), never from the host.
set(CMAKE_FIND_ROOT_PATH ${VELMORA_WIN_DEPS} /usr/${VELMORA_WIN_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe each: no MinGW runtime DLLs, no zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -mwindows")
