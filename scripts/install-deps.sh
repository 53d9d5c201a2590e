#!/usr/bin/env bash
# Installs the Debian packages Wispen needs to build, test and run; does nothing when all are present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-l10n-tools
  libgl-dev
  nlohmann-json3-dev
  xvfb xauth openbox trayer xdotool x11-utils imagemagick xcompmgr
  g++-mingw-w64-x86-64-posix wine64 dpkg-dev appstream
  fonts-dejavu-core fonts-symbola fonts-wqy-microhei
  clang libclang-rt-14-dev python3
  python3-xlib xpad
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
