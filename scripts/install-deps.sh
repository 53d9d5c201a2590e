#!/usr/bin/env bash
# Installs the Debian packages that one use of Wispen needs, and only those that are missing:
#
#   install-deps.sh run     building and running the program (`make run`; the default)
#   install-deps.sh test    run, plus what the tests drive it with (`make test`)
#   install-deps.sh bench   test, plus the program the benchmarks compare against and the
#                           profilers (`make bench`)
#   install-deps.sh windows the Windows build and its test under Wine (`make windows`,
#                           `make windows-test`, `make windows-installer`)
#
# With everything present it runs no apt command at all, so a later `make run` works offline and
# asks for nothing. As root it calls apt-get; otherwise it goes through sudo when sudo works
# without a password or has a terminal to ask for one on. When neither is possible it prints the
# one apt-get line that would do it and fails, rather than waiting on a prompt nobody can answer.
set -euo pipefail

# Only real package names: a virtual name is never reported as installed, so every run would ask
# apt for it again.
run_packages=(
  g++ make cmake
  qt6-base-dev nlohmann-json3-dev
  # The font library's set-up is started ahead of the toolkit's first look-up.
  libfontconfig-dev
  # Latin text, then the symbols of the note and main-window buttons, then CJK text and the
  # full-width plus of the tray menu.
  fonts-dejavu-core fonts-symbola fonts-wqy-microhei
)
test_packages=(
  # The virtual desktop the end-to-end tests and screenshots run on.
  xvfb openbox trayer xdotool x11-utils imagemagick xcompmgr
  python3 python3-xlib
  # The Windows side: its files compiled with MinGW, its program run under Wine.
  g++-mingw-w64-x86-64-posix wine64
  # The fuzz targets.
  clang libclang-rt-14-dev
  # The Debian package test (dpkg-shlibdeps, and the check of its AppStream metadata).
  dpkg-dev appstream
  # The screen-reader test: the accessibility bus, and reading the program through it as a
  # screen reader does.
  dbus-daemon at-spi2-core python3-pyatspi
  # The desktop whose tray is hosted over the session bus: the tray host and the notification
  # service that tests/e2e/bus_tray.py plays there.
  python3-dbus python3-gi
)
# Qt for Windows is built from Debian's own source package with the MinGW compilers, the
# installed Linux Qt of the same version serving as its host tools.
windows_packages=(
  ninja-build dpkg-dev perl
  qt6-base-dev qt6-base-dev-tools
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # The tablet headers that Debian's Qt tarball leaves out of the Windows platform plugin.
  libwine-dev
  # Running it: Wine on a virtual display with a window manager and a tray, the registry read back,
  # screenshots.
  wine64 xvfb openbox trayer xdotool x11-utils imagemagick python3
  nsis
)
bench_packages=(
  # The profilers that docs/performance.md traces the rows that miss with.
  linux-perf valgrind heaptrack
)

usage() {
  echo "usage: $0 [run|test|bench|windows]" >&2
  exit 2
}

packages_of_set() {
  case $1 in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  windows) packages=("${run_packages[@]}" "${windows_packages[@]}") ;;
  *) usage ;;
  esac
}

# Fills `missing` with the packages that dpkg does not report as installed; a package removed
# with its configuration files kept counts as missing.
find_missing() {
  local listing p
  listing=$'\n'$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' -- "${packages[@]}" 2>/dev/null || true)$'\n'
  missing=()
  for p in "${packages[@]}"; do
    [[ $listing == *$'\n'"installed $p"$'\n'* ]] || missing+=("$p")
  done
}

# sudo reads a password from the controlling terminal, not from standard input.
have_terminal() {
  (exec </dev/tty) 2>/dev/null
}

# Sets `as_root` to the command prefix that runs apt-get as root, or fails when there is none
# that can work without hanging.
find_root_prefix() {
  as_root=()
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null || return 1
  if sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  elif have_terminal; then
    as_root=(sudo)
  else
    return 1
  fi
}

set_name=${1:-run}
[ $# -le 1 ] || usage
packages_of_set "$set_name"
find_missing
[ ${#missing[@]} -eq 0 ] && exit 0

install_line=(apt-get install -y --no-install-recommends "${missing[@]}")
if ! find_root_prefix; then
  {
    echo "Wispen needs Debian packages that are not installed, and this script cannot become root"
    echo "here (not root, and no sudo that works without a password or a terminal to ask on)."
    echo "Install them as root with:"
    echo "  ${install_line[*]}"
  } >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install_line[@]}"
