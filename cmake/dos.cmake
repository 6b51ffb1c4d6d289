# Builds VKN.COM, vkn for DOS, with Debian clang and lld: 16-bit code for a
# 386 or later, in one 64 KB segment, with no C or C++ library; the DOS
# layer of src/ stands in for what the program needs of one. Built by
# packaging/check-dos.sh, and by packaging/check-windows.sh for the ZIP's
# copy. CMakeLists.txt makes this build before it looks at anything else:
# VKN.COM alone, no vkncore, no vkncheck, no tests; VKN_DOS picks its block
# sizes in src/fileio.h (readsize for reads, blocksize for writes).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER clang++)
set(VKN_DOS ON)
# the compiler check cannot link a program without a C library
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector -nostdlibinc \
-ffunction-sections -fdata-sections -fno-pic -fno-pie")
find_program(VKN_LLD ld.lld REQUIRED)
# binutils' objdump, which clang depends on: the call graph for the check
# of the stack
find_program(VKN_OBJDUMP objdump REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE "${VKN_LLD} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
