# Installs the Debian packages the build, the program and the tests need. Sourced by run.sh and test.sh;
# quick when everything is present: apt-get runs only for what is missing.

VEL_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config          # the build
    juce-modules-source                       # the framework, with the libraries it links
    zlib1g-dev                                # crc32 of every unpacked entry
    libexpat1-dev                             # the settings file's XML parser
    libx11-dev                                # window-manager size hints
    fonts-quicksand python3-fonttools         # the embedded typeface, with its line metrics evened
    llvm lld python3                          # the stand-in plug-in archives
    googletest libgtest-dev                   # the build configures the unit tests too
)
VEL_DISPLAY_PACKAGES=(
    xvfb xauth openbox x11-utils xdotool wmctrl imagemagick   # a display, a window manager, screenshots
    zenity                                    # the system folder chooser the framework runs on Linux
)
VEL_TEST_PACKAGES=(
    python3-pefile                            # cross-checks of the plug-in files
    clang libclang-rt-14-dev                  # the fuzz targets (libFuzzer and the sanitizers)
    strace                                    # killing the installer at each step on disk
    tesseract-ocr tesseract-ocr-eng           # reading what the real window says
)
VEL_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools   # the Windows program
    libz-mingw-w64-dev                        # zlib for it; libpng and libjpeg are built from source
    dpkg-dev                                  # apt-get source unpacks those sources
    wine wine64 fonts-wine                    # running it
    googletest                                # its unit tests, built from these sources with mingw
)

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
}
