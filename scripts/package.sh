#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Builds the Debian package from the sources in this tree and leaves it in
# build-deb/; the build runs the headless tests (not with
# DEB_BUILD_OPTIONS=nocheck). Installs the build dependencies when they are missing (the
# only step that needs root); the build itself runs as the calling user,
# without network and without fakeroot.
#
#   bash scripts/package.sh           build the package
#   bash scripts/package.sh --check   build it, then check it: lintian
#                                     reports no error, the package holds
#                                     every installed file and declares
#                                     its dependencies, and the program it
#                                     holds answers --version; in CI
#                                     (CI=true, as root) it is also
#                                     installed with apt-get, run from
#                                     the PATH and removed again
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

check=false
case ${1:-} in
"") ;;
--check) check=true ;;
*)
    say "usage: scripts/package.sh [--check]"
    exit 2
    ;;
esac

# The package build runs the headless tests too; what they need is in
# debian/control, marked <!nocheck>.
mapfile -t check_packages < <(sed -n 's/^[A-Za-z-]*:\? *\([a-z0-9.+-]*\) <!nocheck>,\?$/\1/p' "$VELUMBRA_ROOT/debian/control")
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
    check_packages=()
fi
ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_PACKAGE_PACKAGES[@]}" "${check_packages[@]}"

version=$(dpkg-parsechangelog -l "$VELUMBRA_ROOT/debian/changelog" -S Version)
cmake_version=$(sed -n 's/^project(Velumbra VERSION \([0-9.]*\) .*/\1/p' "$VELUMBRA_ROOT/CMakeLists.txt")
if [[ $version != "$cmake_version" ]]; then
    say "debian/changelog is at $version but CMakeLists.txt at $cmake_version; add a changelog entry"
    exit 1
fi

# Every library the build needs is declared to Debian too: dpkg-buildpackage
# only checks the declared ones, so one missing here would build on this
# machine and fail on a clean one.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$VELUMBRA_ROOT/debian/control")
for p in "${VELUMBRA_BUILD_PACKAGES[@]}"; do
    if [[ $p == *-dev && $build_depends != *"$p"* ]]; then
        say "debian/control's Build-Depends lacks $p, which scripts/common.sh builds with"
        exit 1
    fi
done

# dpkg-buildpackage writes its results beside the source folder, so the
# build runs in a copy of the tree: the files git knows of, without any
# build folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/velumbra-$version
mkdir -p "$src"
if git -C "$VELUMBRA_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$VELUMBRA_ROOT" ls-files -z --cached --others --exclude-standard |
        (cd "$VELUMBRA_ROOT" && xargs -0 cp --parents -t "$src" 2>/dev/null || true)
else
    tar -C "$VELUMBRA_ROOT" --exclude='./build*' -cf - . | tar -C "$src" -xf -
fi

say "building velumbra $version"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$VELUMBRA_JOBS ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc --no-sign >"$work/build.log" 2>&1) || {
    tail -n 60 "$work/build.log" >&2
    say "the package build failed (the log's end is above)"
    exit 1
}

out=$VELUMBRA_ROOT/build-deb
mkdir -p "$out"
rm -f "$out"/velumbra* "$out"/build.log
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$work"/*.dsc "$work"/*.tar.* "$out"/
# The build's log, the test run's included, stays beside the package.
mv "$work/build.log" "$out/build.log"
deb=$(ls "$out"/velumbra_"$version"_*.deb)
say "built $deb"
$check || exit 0

failures=0
fail() {
    say "FAIL: $*"
    failures=$((failures + 1))
}

# Lintian: an error fails the check; warnings and notes are shown (today it
# reports none, not even with --pedantic).
lintian_out=$(lintian --fail-on error --display-info "$out"/velumbra_"$version"_*.changes 2>&1) ||
    fail "lintian reports errors"
[[ -n $lintian_out ]] && printf '%s\n' "$lintian_out" >&2

# The package declares what the program needs and what it is better with.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends does not name Qt's widgets: $depends"
for p in qt6-image-formats-plugins qt6-wayland qt6-translations-l10n; do
    [[ $recommends == *"$p"* ]] || fail "Recommends does not name $p: $recommends"
done

# The package holds every file that cmake --install puts in place.
id=$(sed -n 's/^set(VELUMBRA_APP_ID \(.*\))$/\1/p' "$VELUMBRA_ROOT/CMakeLists.txt")
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in usr/bin/velumbra "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/man/man1/velumbra.1.gz \
    usr/share/doc/velumbra/copyright; do
    grep -qx "\./$f" <<<"$contents" || fail "the package lacks /$f"
done
for size in 16 32 48 64 128 256; do
    grep -qx "\./usr/share/icons/hicolor/${size}x${size}/apps/$id.png" <<<"$contents" ||
        fail "the package lacks the ${size}x${size} icon"
done

# The program it holds answers without a display.
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/velumbra" --version 2>&1) ||
    fail "the packaged velumbra --version failed: $answer"
[[ $answer == "velumbra $version" ]] || fail "the packaged velumbra --version says \"$answer\""

# In CI, on a machine of its own, the package is installed as a user
# installs it, run from the PATH and removed again (unless it was there
# before).
if [[ ${CI:-} == true && $EUID -eq 0 ]]; then
    was_installed=$(dpkg-query -W -f='${Status}' velumbra 2>/dev/null || true)
    apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
    if "${apt_get[@]}" install --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
        answer=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY velumbra --version 2>&1) ||
            fail "the installed velumbra --version failed: $answer"
        [[ $answer == "velumbra $version" ]] || fail "the installed velumbra --version says \"$answer\""
        [[ $was_installed == "install ok installed" ]] || "${apt_get[@]}" remove velumbra >>"$work/install.log" 2>&1 ||
            fail "removing the package again failed"
    else
        cat "$work/install.log" >&2
        fail "installing the package failed"
    fi
fi

if ((failures > 0)); then
    say "$failures package check(s) failed"
    exit 1
fi
say "the package passed its checks"
