#!/usr/bin/env bash
# Builds vel_installer.exe, the Windows program, from the same sources and CMake project with Debian's
# mingw-w64 into build-windows/ (Release, statically linked). Debian's framework decodes images with
# libpng and libjpeg, and the settings file is read with expat; Debian has no mingw build of these, so
# their Debian sources are built once into build-windows/deps and kept there. Sourced by test.sh; run on
# its own, it builds and prints the path.
# VEL_JOBS caps parallel jobs (default: one per core).
set -euo pipefail
vel_windows_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$vel_windows_here/packages.sh"
vel_root=$(cd "$vel_windows_here/.." && pwd)
vel_windows_build="$vel_root/build-windows"
vel_windows_deps="$vel_windows_build/deps"

# The source packages, fetched with an apt configuration of our own so that the system's sources and
# lists stay as they are. Its source lines are the system's own Debian entries, turned into deb-src; the
# security archive is left out, since it serves no sources here.
fetch_windows_dep_sources() {
    local apt_dir="$vel_windows_deps/apt" sources="$vel_windows_deps/sources" file
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$sources"
    : > "$apt_dir/sources.list"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [ -f "$file" ]; then
            grep -v security "$file" | sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' >> "$apt_dir/sources.list"
        fi
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$file" ] && grep -q debian "$file"; then
            awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/' "$file" | sed 's/^Types:.*$/Types: deb-src/' \
                > "$apt_dir/parts/$(basename "$file")"
        fi
    done
    local options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                   -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
                   -o APT::Sandbox::User=root)
    mkdir -p "$apt_dir/cache/archives/partial"
    apt-get "${options[@]}" update -q > "$apt_dir/update.log"
    (cd "$sources" && apt-get "${options[@]}" source -q libpng1.6 libjpeg-turbo expat > "$apt_dir/source.log")
}

# The libraries that deps/install holds once built; a stamp naming other ones is built anew.
vel_windows_dep_libraries="libpng libjpeg expat"

# Static libpng, libjpeg and expat for mingw, installed into deps/install; skipped when already there.
build_windows_deps() {
    local install="$vel_windows_deps/install"
    [ "$(cat "$install/built.stamp" 2> /dev/null)" = "$vel_windows_dep_libraries" ] && return 0

    rm -rf "$vel_windows_deps"
    fetch_windows_dep_sources
    local toolchain="$vel_root/cmake/MinGWToolchain.cmake" png_source jpeg_source expat_source
    png_source=$(find "$vel_windows_deps/sources" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
    jpeg_source=$(find "$vel_windows_deps/sources" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
    expat_source=$(find "$vel_windows_deps/sources" -maxdepth 1 -type d -name 'expat-*' | head -n1)
    [ -n "$png_source" ] && [ -n "$jpeg_source" ] && [ -n "$expat_source" ] \
        || { echo "apt-get source gave no libpng, libjpeg or expat" >&2; return 1; }

    cmake -S "$png_source" -B "$vel_windows_deps/build/png" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$install" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON > /dev/null
    cmake --build "$vel_windows_deps/build/png" --parallel "${VEL_JOBS:-$(nproc)}" --target install > /dev/null

    cmake -S "$jpeg_source" -B "$vel_windows_deps/build/jpeg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$install" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -Wno-dev > /dev/null
    cmake --build "$vel_windows_deps/build/jpeg" --parallel "${VEL_JOBS:-$(nproc)}" --target install > /dev/null
    # The framework's JPEG loader asks for libjpeg's internals too.
    cp "$jpeg_source/jpegint.h" "$install/include/"

    cmake -S "$expat_source/expat" -B "$vel_windows_deps/build/expat" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$install" \
        -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF > /dev/null
    # Debian's patches test XML_DTD's value, which its own build sets to 1 and expat's CMake leaves empty.
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$vel_windows_deps/build/expat/expat_config.h"
    cmake --build "$vel_windows_deps/build/expat" --parallel "${VEL_JOBS:-$(nproc)}" --target install > /dev/null

    echo "$vel_windows_dep_libraries" > "$install/built.stamp"
}

build_windows_project() {
    ensure_packages "${VEL_BUILD_PACKAGES[@]}" "${VEL_WINDOWS_PACKAGES[@]}"
    build_windows_deps
    cmake -S "$vel_root" -B "$vel_windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$vel_root/cmake/MinGWToolchain.cmake" \
        -DVEL_WINDOWS_DEPS="$vel_windows_deps/install" > /dev/null
    cmake --build "$vel_windows_build" --parallel "${VEL_JOBS:-$(nproc)}" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    build_windows_project "$@"
    echo "Built $vel_windows_build/vel_installer_artefacts/Release/vel_installer.exe"
fi
