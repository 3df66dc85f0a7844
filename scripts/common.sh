# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034
# Sourced by every script here: the Debian packages the build and the tests
# need, the Release build in build/ and the sanitizer build's settings.

set -euo pipefail

# The tests read the program's English texts: every script runs them in
# the plain locale, whatever the machine's; a test of the German catalogue
# sets its own.
export LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES

VELUMBRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELUMBRA_BUILD=$VELUMBRA_ROOT/build
# Compile jobs and tests at once; lower it on a machine others share.
VELUMBRA_JOBS=${VELUMBRA_JOBS:-$(nproc)}

# To build and run the program; Qt's lrelease builds the program's
# translations and its lupdate checks them against the sources. The paste
# reads the X clipboard through xcb (Qt's own dependency).
VELUMBRA_BUILD_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
    libspng-dev zlib1g-dev libxcb1-dev
    fonts-dejavu-core
)
# To build and run the tests and benchmarks; the real-window tests run the
# program in an Xvfb of their own, drive it with xdotool, and their helper
# talks to the X server through xcb and reads the pointer through XFixes;
# the outside clock of the benchmarks sends its input through XTest. The
# clipboard is read and filled by programs that are not ours: xclip, and a
# GTK program in Python.
VELUMBRA_TEST_PACKAGES=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format-14
    xvfb xauth xdotool x11-utils x11-apps libxcb-xfixes0-dev
    libxcb-xtest0-dev libxcb-keysyms1-dev
    xclip python3-gi gir1.2-gtk-3.0
    # The installed files' checks: the desktop entry, the software-centre
    # metadata (validated offline) and the manual page.
    desktop-file-utils appstream man-db
    # The include and document checks read the sources in Python; the test
    # of scripts/rebuildcost.sh builds a small project of its own with Ninja.
    python3 ninja-build
    # Qt's own translations, which the translation tests load.
    qt6-translations-l10n
    # The loupe's text read as a screen reader reads it: a session bus of
    # the test's own, the accessibility bus and registry, and pyatspi.
    dbus-daemon at-spi2-core python3-pyatspi
    # Exported icons are read back by an independent reader, Pillow.
    python3-pil
    # The Wayland test runs the program under a headless Weston of its own.
    weston qt6-wayland
)
# To build the Debian package (scripts/package.sh) and check it with lintian.
VELUMBRA_PACKAGE_PACKAGES=(debhelper dpkg-dev lintian)
# To fuzz the open and to run the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer: clang with libFuzzer and the sanitizer runtimes.
VELUMBRA_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

say() { printf 'velumbra: %s\n' "$*" >&2; }

# Prints the named packages that are not installed, one a line.
missing_packages() {
    local p
    for p in "$@"; do
        if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true) != "install ok installed" ]]; then
            echo "$p"
        fi
    done
}

# ensure_packages PACKAGE...: installs those that are missing, and only then
# refreshes the package lists.
ensure_packages() {
    command -v dpkg-query >/dev/null || { say "this needs a Debian system (dpkg-query not found)"; exit 1; }
    local missing
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]} > 0)) || return 0
    local as_root=()
    if ((EUID != 0)); then
        command -v sudo >/dev/null || { say "missing packages: ${missing[*]}; run as root or install sudo"; exit 1; }
        as_root=(sudo)
    fi
    say "installing ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# VELUMBRA_WERROR=ON in the environment makes every compiler warning an
# error (CI sets it); each configure states it, so no earlier build's
# setting lingers in the cache.
werror_option() { echo "-DVELUMBRA_WERROR=${VELUMBRA_WERROR:-OFF}"; }

# configure_and_build [CMAKE-OPTION...]: a Release build in build/.
configure_and_build() {
    cmake -S "$VELUMBRA_ROOT" -B "$VELUMBRA_BUILD" -DCMAKE_BUILD_TYPE=Release "$(werror_option)" "$@" &&
        cmake --build "$VELUMBRA_BUILD" --parallel "$VELUMBRA_JOBS"
}

# configure_sanitized DIR [CMAKE-OPTION...]: a clang build in DIR with
# AddressSanitizer and UndefinedBehaviorSanitizer, debug information for
# readable reports, and no benchmarks (they measure nothing there).
configure_sanitized() {
    local dir=$1
    shift
    cmake -S "$VELUMBRA_ROOT" -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELUMBRA_SANITIZE=ON -DVELUMBRA_BUILD_BENCH=OFF "$(werror_option)" "$@"
}

# Every sanitizer report fails the program that makes it. Leaks are
# suppressed only inside third-party libraries (tests/fuzz/lsan.supp).
export_sanitizer_options() {
    export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
    export LSAN_OPTIONS=suppressions=$VELUMBRA_ROOT/tests/fuzz/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}
