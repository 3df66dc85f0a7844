# shellcheck shell=bash disable=SC2034
# Sourced by start.sh and test.sh: the Debian packages the build needs, and
# the Release build in build/.

set -euo pipefail

VELUMBRA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELUMBRA_BUILD=$VELUMBRA_ROOT/build

# To build and run the program.
VELUMBRA_BUILD_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
    fonts-dejavu-core
)
# To build and run the tests and benchmarks; the real-window tests run the
# program in an Xvfb of their own, drive it with xdotool, and their helper
# talks to the X server through xcb and reads the pointer through XFixes.
VELUMBRA_TEST_PACKAGES=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth xdotool x11-utils x11-apps libxcb1-dev libxcb-xfixes0-dev
)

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

# configure_and_build [CMAKE-OPTION...]: a Release build in build/.
configure_and_build() {
    cmake -S "$VELUMBRA_ROOT" -B "$VELUMBRA_BUILD" -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$VELUMBRA_BUILD" --parallel "$(nproc)"
}
