# For the ARM toolchain files: the tests run under QEMU user emulation
# (Debian qemu-user), which loads the target's C library from where the
# cross compiler finds it.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
get_filename_component(libc "${libc}" REALPATH)
get_filename_component(prefix "${libc}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L ${prefix})
