#!/usr/bin/env bash
# Runs the cross-built Windows layer test under Wine in a prefix of its own, made fresh for
# the run inside the build tree and removed after it.
# Usage: run_under_wine.sh <wine64 or empty> <test program> <folder for prefixes>
set -uo pipefail
SKIP=77
wine=${1:-}
program=$2
prefixes=$3

if [ -z "$wine" ] || [ ! -x "$wine" ]; then
  echo "SKIP: wine64 missing (scripts/install-deps.sh installs it)"
  exit $SKIP
fi
if [ ! -f "$program" ]; then
  echo "SKIP: $program was not built (no MinGW cross compiler: x86_64-w64-mingw32-g++-posix)"
  exit $SKIP
fi

mkdir -p "$prefixes"
prefix=$(mktemp -d "$prefixes/prefix.XXXXXX")
export WINEPREFIX=$prefix
# Wine's own chatter would bury the cases' lines; the .NET and browser engines it offers to
# install on a first start are not needed.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)

cleanup() {
  # The prefix's own server; it would otherwise linger for a few seconds after the run.
  [ -n "$wineserver" ] && "$wineserver" -k 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT

# Wine makes the prefix on its first start, with its lines on standard error. Its display-less
# graphics driver lets the cases make real windows on a machine without a desktop; the driver
# is chosen when the prefix's server starts, so that server is ended before the run.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
[ -n "$wineserver" ] && "$wineserver" -w 2>/dev/null

# The cases' lines and the closing count go to standard output.
"$wine" "$program"
status=$?
if [ $status -ne 0 ] && [ $status -ne 1 ]; then
  echo "FAIL: the test program ended with status $status"
  exit 1
fi
exit $status
