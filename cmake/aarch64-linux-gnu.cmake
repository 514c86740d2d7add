# Cross build for 64-bit ARM Linux with Debian's aarch64 cross compilers and the arm64 libraries
# installed beside the amd64 ones (multiarch, scripts/setup-arm64.sh):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Multiarch puts the arm64 files in / itself, under /usr/lib/aarch64-linux-gnu and
# /usr/include/aarch64-linux-gnu, so there is no separate root to point at. The programs the build
# runs (Qt's tools, gzip, git) are the machine's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

set(CMAKE_FIND_ROOT_PATH /usr/${triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The packages strip the programs with these (CPack's strip, rpm's __strip).
set(CMAKE_STRIP /usr/bin/${triplet}-strip)
set(CMAKE_OBJDUMP /usr/bin/${triplet}-objdump)

# pkg-config reads the arm64 libraries' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triplet}/pkgconfig:/usr/share/pkgconfig)

# Debian's header-only libraries for the command-line tool have no architecture.
set(CLI11_DIR /usr/share/cmake/CLI11)
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json)

# Tests, and the build's drawing of the icons, run the arm64 programs under qemu-user. The
# arm64 loader and libraries are where it looks for them, so it needs no prefix.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64)
endif()
