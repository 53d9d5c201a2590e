#!/usr/bin/env bash
# `make windows-installer`: Wispen-Setup-<version>.exe from the portable folder, with NSIS.
#
#   installer.sh <build folder of scripts/windows/build.sh>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: $0 <build folder>}" && pwd)
version=$(sed -n 's/^project(Wispen VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
setup=$build/Wispen-Setup-$version.exe
started=$(date +%s)
makensis -V2 -DVERSION="$version" -DPORTABLE="$build/Wispen" -DOUTFILE="$setup" "$here/wispen.nsi"
echo "== installer $(basename "$setup"): $(du -h "$setup" | cut -f1), $(($(date +%s) - started)) s"
