#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and starts Velumbra with the sample
# picture.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    say "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so there is nowhere to show the window."
    say "Run this from a desktop session (or set DISPLAY, e.g. to an Xvfb server)."
    exit 2
fi

packages=("${VELUMBRA_BUILD_PACKAGES[@]}")
# Qt talks to a Wayland compositor only through its Wayland plugin; with
# DISPLAY set it uses X11 (or XWayland) instead.
[[ -z ${DISPLAY:-} ]] && packages+=(qt6-wayland)
ensure_packages "${packages[@]}"
configure_and_build -DVELUMBRA_BUILD_TESTS=OFF -DVELUMBRA_BUILD_BENCH=OFF

sample=$VELUMBRA_ROOT/samples/scene.png
if [[ -f $sample ]]; then
    exec "$VELUMBRA_BUILD/app/velumbra" "$sample"
fi
say "no sample picture at $sample; starting without one"
exec "$VELUMBRA_BUILD/app/velumbra"
