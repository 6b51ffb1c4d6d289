# Cross-compiles for 64-bit ARM (a Raspberry Pi 3, 4 or 5 with a 64-bit
# system) with Debian g++-aarch64-linux-gnu. The tests run under QEMU when
# ctest runs them; building needs no QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-user.cmake)
