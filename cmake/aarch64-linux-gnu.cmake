# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64 libraries of
# a multiarch install (scripts/install-cross-deps.sh installs both). Programs built here
# run under qemu-user; CTest and test discovery start them through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# No -L /usr/aarch64-linux-gnu: that would take the cross toolchain's dynamic loader with
# the multiarch libc (another build of glibc), and a program that starts a thread hangs.
# The multiarch libc6:arm64 brings its own loader, /lib/ld-linux-aarch64.so.1.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# The compiler's own sysroot, then the multiarch directories under /usr; programs (cmake,
# sh) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
