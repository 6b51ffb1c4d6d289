# Cross-compiles for 64-bit ARM (a Raspberry Pi 3, 4 or 5 with a
# 64-bit system) with Debian g++-aarch64-linux-gnu. The tests run under
# QEMU user emulation (Debian qemu-user) when ctest runs them; building
# needs no QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# QEMU loads the target's C library from where the compiler finds it
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
get_filename_component(libc "${libc}" REALPATH)
get_filename_component(prefix "${libc}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${prefix})
