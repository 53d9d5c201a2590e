#!/usr/bin/env bash
# `make windows-test`: every unit test built for Windows runs under Wine, then the end-to-end
# table of the real program from the portable folder (tests/windows/e2e_wine.sh), then the
# installer when `make windows-installer` has made one. Everything runs on a virtual display, in
# Wine prefixes made fresh for this run.
#
#   test.sh <build folder of scripts/windows/build.sh>
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: $0 <build folder>}" && pwd)
wine=$("$here/find-wine.sh") || exit 1
wineserver=$(dirname "$wine")/wineserver
work=$build/test-run
jobs=${JOBS:-$(nproc)}
failed=()

# shellcheck source=../desktop.sh
source "$repo/scripts/desktop.sh"
DESKTOP_KIND=xembed

unit_tests() {
  export WINEPREFIX=$work/unit-prefix
  export WINEDEBUG=-all
  rm -rf "$WINEPREFIX"
  desktop_start || return 1
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  # The offscreen platform that the tests run on reads its fonts from the Windows font folder,
  # where Debian's Wine puts none; the fonts the Linux tests draw with go there.
  find /usr/share/fonts \( -name '*.ttf' -o -name '*.ttc' -o -name '*.otf' \) \
    -exec ln -sf {} "$WINEPREFIX/drive_c/windows/Fonts/" \;
  # The whole tree in one run, so each test's status shows in ctest's summary.
  (cd "$build/cmake" && ctest --output-on-failure --timeout 300 -j "$jobs")
  local status=$?
  # A case that this system cannot have says why; those reasons are part of the result.
  echo "Cases left out on Windows, each with its reason:"
  tr -d '\r' <"$build/cmake/Testing/Temporary/LastTest.log" | grep -a '^SKIP   :' | sed 's/^SKIP   : /  /'
  "$wineserver" -k 2>/dev/null
  desktop_stop
  trap - EXIT
  return $status
}

end_to_end() {
  "$repo/tests/windows/e2e_wine.sh" "$build/Wispen" "$work/e2e"
}

installer() {
  local setup
  setup=$(find "$build" -maxdepth 1 -name 'Wispen-Setup-*.exe' | head -n 1)
  if [ -z "$setup" ]; then
    echo "NOT RUN installer: none built (make windows-installer)"
    return 0
  fi
  "$repo/tests/windows/installer_wine.sh" "$setup" "$work/installer"
}

rm -rf "$work"
mkdir -p "$work"
for step in unit_tests end_to_end installer; do
  echo "==== $step"
  "$step" || failed+=("$step")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows test FAILED: ${failed[*]}"
  exit 1
fi
echo "Windows test passed"
