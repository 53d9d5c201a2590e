#!/usr/bin/env bash
# Builds Qt for Windows once, from Debian's own source package of the Qt the machine has, with
# the MinGW-w64 cross compilers; the installed Linux Qt of the same version serves as its host
# tools (moc, rcc, uic). Only what Wispen and its tests load is built: Core, Gui, Widgets, Test,
# the windows and offscreen platform plugins, the windowsvista style and the image formats.
#
#   build-qt.sh [cache folder]     default: ~/.cache/wispen
#
# The result lands in <cache>/qt-<version>-mingw and is reused while the configuration below
# stays the same: a finished build leaves a stamp naming it. Prints the prefix on its last line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${1:-${WISPEN_CACHE:-$HOME/.cache/wispen}}
jobs=${JOBS:-$(nproc)}
repo_toolchain=$repo/cmake/mingw-w64-x86_64.cmake

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$qt_version" ]; then
  echo "qt6-base-dev is not installed; run scripts/install-deps.sh windows" >&2
  exit 1
fi
upstream=${qt_version%%+*}
upstream=${upstream%%-*}
prefix=$cache/qt-$upstream-mingw
source_root=$cache/qt-source
build_dir=$cache/qt-build-$upstream
# The installed Qt names the toolchain file it was built with, so it gets a copy in the cache
# rather than the path of whichever work tree built it first; its contents alone decide whether
# Qt is built again.
toolchain=$cache/mingw-w64-x86_64.cmake

# Debian's tarball leaves out the tablet headers (src/3rdparty/wintab) that the windows plugin
# includes; tablets are nothing a sticky note needs, so the feature goes. Direct2D 1.1 would
# build the windows plugin a second time as a platform plugin of its own that nothing here
# loads. Direct2D itself stays: Gui compiles its DirectWrite font database and font engine only
# with it, while the windows plugin asks for that database whenever DirectWrite 3 is found, so
# without Direct2D the plugin does not link.
configure_options=(
  -release -shared -prefix "$prefix"
  -xplatform win32-g++
  -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-feature-tabletevent -no-feature-direct2d1_1
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent -no-feature-printsupport
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -no-feature-fontconfig
)
cmake_options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
stamp_text="$qt_version ${configure_options[*]} ${cmake_options[*]} $(sha256sum "$repo_toolchain" | cut -c1-16)"
stamp=$prefix/wispen-build.stamp
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  echo "Qt for Windows is already built: $prefix"
  echo "$prefix"
  exit 0
fi

# apt-get source needs a deb-src line. The one added mirrors the archive the machine already
# installs from, so the source is exactly the version of the installed host tools.
have_deb_src() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_deb_src() {
  local list=/etc/apt/sources.list.d/wispen-deb-src
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt has no deb-src entry, and adding one needs root." >&2
    exit 1
  fi
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/*.sources >"$list.sources"
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' >"$list.list"
  fi
  apt-get update
}

fetch_source() {
  local dir
  dir=$(find "$source_root" -maxdepth 1 -type d -name "qt6-base-$upstream*" 2>/dev/null | head -n 1)
  if [ -n "$dir" ] && [ -x "$dir/configure" ]; then
    echo "$dir"
    return
  fi
  have_deb_src || add_deb_src >&2
  rm -rf "$source_root"
  mkdir -p "$source_root"
  (cd "$source_root" && apt-get source --only-source "qt6-base=$qt_version" >&2)
  find "$source_root" -maxdepth 1 -type d -name "qt6-base-$upstream*" | head -n 1
}

step_started=$(date +%s)
step() {
  local now
  now=$(date +%s)
  echo "== $1 (after $((now - step_started)) s)"
}

source_dir=$(fetch_source)
mkdir -p "$cache"
cmp -s "$repo_toolchain" "$toolchain" || cp "$repo_toolchain" "$toolchain"
step "Qt source in $source_dir"
# A build that was stopped goes on where it was, without configuring again when nothing
# changed (which alone takes minutes).
mkdir -p "$build_dir"
cd "$build_dir"
if [ ! -f build.ninja ] || [ "$(cat wispen-configured.stamp 2>/dev/null)" != "$stamp_text" ]; then
  # Qt keeps a feature's first value in the cache whatever the options say later; the objects
  # stay, and those the new configuration leaves as they were are not built again.
  rm -f CMakeCache.txt
  "$source_dir/configure" "${configure_options[@]}" -- "${cmake_options[@]}"
  echo "$stamp_text" >wispen-configured.stamp
  step "configured"
fi
cmake --build . --parallel "$jobs"
step "built"
rm -rf "$prefix"
cmake --install .
echo "$stamp_text" >"$stamp"
step "installed into $prefix"
echo "$prefix"
