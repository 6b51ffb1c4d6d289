# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian
# g++-mingw-w64-x86-64): the posix-thread compiler, which GoogleTest needs.
# The tests run under Wine when ctest runs them; building needs no Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# one .exe that needs no DLLs beside it
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
