# Cross-compiles for 32-bit ARM hard-float (a Raspberry Pi 2 or later with a
# 32-bit system) with Debian g++-arm-linux-gnueabihf. The tests run under
# QEMU when ctest runs them; building needs no QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-user.cmake)
