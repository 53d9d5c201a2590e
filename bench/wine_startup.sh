#!/usr/bin/env bash
# Start-up of the Windows program under Wine, beside its floor: the plain Qt window of
# floor_window.cpp, built for Windows with the same Qt, compilers and flags. Each is started
# once to warm Wine and the disk up, then once measured, one after the other, on a desktop of
# its own with an XEmbed tray (map_timer.py: from the spawn to the first map of a 320 x 480
# window). Prints both times and their ratio. Needs `make windows` first.
#
#   bench/wine_startup.sh [build folder of scripts/windows/build.sh]     default: build/windows
#
#   WINE_BENCH_BUILD   the Windows tree the floor is built in (default build-bench-windows)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WINDOWS_BUILD=$(cd "${1:-$ROOT/build/windows}" && pwd)
BENCH_BUILD=${WINE_BENCH_BUILD:-$ROOT/build-bench-windows}
PY=/usr/bin/python3 # python3-xlib is a Debian package
WINE=$("$ROOT/scripts/windows/find-wine.sh")
WINESERVER=$(dirname "$WINE")/wineserver
QT=$(cat "$WINDOWS_BUILD/qt-prefix")
CACHE=${WISPEN_CACHE:-$HOME/.cache/wispen}

# The floor from the project's own CMake files, as a windowed program like wispen.exe.
cmake -S "$ROOT" -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$QT/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -Dnlohmann_json_DIR="$CACHE/nlohmann-json/share/cmake/nlohmann_json" \
  -DWISPEN_BENCH=ON -DCMAKE_WIN32_EXECUTABLE=ON >/dev/null
cmake --build "$BENCH_BUILD" --target bench_floor_window >/dev/null

WORK=$(mktemp -d -p "$BENCH_BUILD" wine-startup.XXXXXX)
# Both programs load the same DLLs from the same folder.
cp -r "$WINDOWS_BUILD/Wispen" "$WORK/portable"
cp "$BENCH_BUILD/bench/bench_floor_window.exe" "$WORK/portable/floor.exe"
x86_64-w64-mingw32-strip --strip-unneeded "$WORK/portable/floor.exe"

export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset APPDATA
# shellcheck source=../scripts/desktop.sh
source "$ROOT/scripts/desktop.sh"
DESKTOP_KIND=xembed
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  desktop_stop || true
  rm -rf "$WORK"
}
desktop_start
trap cleanup EXIT
"$WINE" wineboot -i >/dev/null 2>&1
# As in the end-to-end table: the fonts the program asks for, which Debian's Wine lacks.
"$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans' /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Consolas' /d 'DejaVu Sans Mono' /f >/dev/null 2>&1
# The server, and with it explorer.exe and the tray it hosts, stays up for the whole run, so
# that neither program pays for starting them.
"$WINESERVER" -w
"$WINESERVER" -p
data=$("$WINE" winepath -u "$("$WINE" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r"')\\Wispen" 2>/dev/null | tr -d '\r')
mkdir -p "$data"

# One start; prints its milliseconds to the first map.
start_ms() {
  local out
  printf '{\n  "instance_port": %s\n}' $((20000 + RANDOM % 20000)) >"$data/settings.json"
  rm -f "$data/notes.json"
  out=$("$PY" "$ROOT/bench/map_timer.py" --timeout 60 --size 320x480 -- "$WINE" "$WORK/portable/$1")
  sed -n 's/.*map_ms=\([0-9.]*\).*/\1/p' <<<"$out"
}

start_ms floor.exe >/dev/null
start_ms wispen.exe >/dev/null
floor=$(start_ms floor.exe)
wispen=$(start_ms wispen.exe)

echo "Start-up under Wine to the first map of the 320 x 480 window (one warm-up, then one run each):"
printf '  plain Qt window (floor.exe)  %8.1f ms\n' "$floor"
printf '  wispen.exe                   %8.1f ms\n' "$wispen"
awk -v w="$wispen" -v f="$floor" 'BEGIN { printf "  ratio wispen / floor         %8.2f\n", w / f }'
