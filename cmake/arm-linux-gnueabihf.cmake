# Cross-compiles for 32-bit ARM hard-float (a Raspberry Pi 2 or later
# with a 32-bit system) with Debian g++-arm-linux-gnueabihf. The tests run under
# QEMU user emulation (Debian qemu-user) when ctest runs them; building
# needs no QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# QEMU loads the target's C library from where the compiler finds it
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
get_filename_component(libc "${libc}" REALPATH)
get_filename_component(prefix "${libc}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${prefix})
