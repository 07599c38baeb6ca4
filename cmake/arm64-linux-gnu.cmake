# Cross build for 64-bit ARM Linux with Debian's multiarch packages (tools/packages-arm64.txt,
# installed by `tools/arm64 setup`):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/arm64-linux-gnu.cmake
# The arm64 libraries live beside the host's in /usr/lib/aarch64-linux-gnu, their headers in
# /usr/include (shared) and /usr/include/aarch64-linux-gnu. ctest runs the test executables
# through qemu-user, which loads the arm64 loader and libraries from the same folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and CMake package files of the target only; programs (python3, bash, the
# host's tools) from the host. The root stays /: multiarch keeps both in one tree, and
# CMAKE_LIBRARY_ARCHITECTURE makes every search look in the arm64 folders first.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's own package folders never: an x86-64 config file would hand over x86-64 libraries.
list(APPEND CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config reads only the arm64 descriptions, the architecture-independent ones, and ours for
# the libraries whose arm64 -dev package cannot be installed beside the host's (cmake/arm64-pkgconfig).
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig:${CMAKE_CURRENT_LIST_DIR}/arm64-pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")

# ctest (and gtest's test discovery at build time) run arm64 executables through the emulator;
# -L / names the root where it finds the arm64 loader (/lib/ld-linux-aarch64.so.1).
find_program(VITRINE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VITRINE_QEMU_AARCH64};-L;/")
