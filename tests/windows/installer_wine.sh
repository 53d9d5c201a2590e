#!/usr/bin/env bash
# The installer under Wine, as a user without administrator rights runs it: a silent install
# (/S) into the user's own programs folder with a Start-menu entry, the installed program
# started, then a silent uninstall that takes the program and its entries and leaves the notes.
#
#   installer_wine.sh <Wispen-Setup-x.exe> <folder for the Wine prefix>
set -u

SETUP=$(readlink -f "${1:?usage: $0 <setup.exe> <work folder>}")
WORK=$(mkdir -p "${2:?usage: $0 <setup.exe> <work folder>}" && cd "$2" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE=$("$ROOT/scripts/windows/find-wine.sh") || exit 1
WINESERVER=$(dirname "$WINE")/wineserver
export WINEPREFIX=$WORK/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset APPDATA
FAILED=0

row() {
  printf '%-5s %s%s\n' "$1" "$2" "${3:+ -- $3}"
  [ "$1" = FAIL ] && FAILED=$((FAILED + 1))
}

unix_path() {
  # cmd quotes what it echoes when there is a space in it.
  "$WINE" winepath -u "$("$WINE" cmd /c echo "$1" 2>/dev/null | tr -d '\r"')" 2>/dev/null | tr -d '\r'
}

rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w
programs=$(unix_path '%LOCALAPPDATA%\Programs\Wispen')
programs=${programs%/}
start_menu=$(unix_path '%APPDATA%\Microsoft\Windows\Start Menu\Programs')
start_menu=${start_menu%/}
data=$(unix_path '%APPDATA%\Wispen')
data=${data%/}
mkdir -p "$data"
echo '[]' >"$data/notes.json"

"$WINE" "$SETUP" /S
"$WINESERVER" -w
if [ -f "$programs/wispen.exe" ] && [ -f "$programs/platforms/qwindows.dll" ] && [ -f "$programs/Uninstall.exe" ]; then
  row PASS "a silent install puts the program into %LOCALAPPDATA%\\Programs\\Wispen, without administrator rights"
else
  row FAIL "a silent install puts the program into %LOCALAPPDATA%\\Programs\\Wispen, without administrator rights" \
    "$(ls "$programs" 2>&1 | xargs)"
fi
if [ -f "$start_menu/Wispen.lnk" ]; then
  row PASS "the Start menu has a Wispen entry"
else
  row FAIL "the Start menu has a Wispen entry" "$(ls "$start_menu" 2>&1 | xargs)"
fi
if "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Wispen' /v UninstallString >/dev/null 2>&1; then
  row PASS "Apps & features lists it for this user"
else
  row FAIL "Apps & features lists it for this user"
fi

# The installed program starts: it makes its settings at the first save, which it reaches
# within a few seconds with a short autosave interval.
printf '{\n  "instance_port": %s,\n  "sync_interval": 5\n}' $((20000 + RANDOM % 20000)) >"$data/settings.json"
DISPLAY=${DISPLAY:-} "$WINE" "$programs/wispen.exe" >"$WORK/installed.log" 2>&1 &
pid=$!
saved=""
for _ in $(seq 300); do
  grep -q last_saved "$data/settings.json" 2>/dev/null && python3 -c 'import json,sys; json.load(open(sys.argv[1]))' \
    "$data/settings.json" 2>/dev/null && grep -q '"last_saved": "' "$data/settings.json" && saved=yes && break
  sleep 0.1
done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
"$WINESERVER" -k 2>/dev/null
if [ -n "$saved" ]; then
  row PASS "the installed program starts and saves into %APPDATA%\\Wispen"
else
  row FAIL "the installed program starts and saves into %APPDATA%\\Wispen" "$(tail -n 2 "$WORK/installed.log" | xargs)"
fi

"$WINE" "$programs/Uninstall.exe" /S
"$WINESERVER" -w
# The uninstaller runs from a copy of itself in the temporary folder, which returns at once.
for _ in $(seq 100); do
  [ -e "$programs/wispen.exe" ] || break
  sleep 0.2
done
if [ ! -e "$programs/wispen.exe" ] && [ ! -e "$start_menu/Wispen.lnk" ]; then
  row PASS "a silent uninstall removes the program and its Start-menu entry"
else
  row FAIL "a silent uninstall removes the program and its Start-menu entry" "$(ls "$programs" 2>&1 | xargs)"
fi
if [ -f "$data/notes.json" ] && [ -f "$data/settings.json" ]; then
  row PASS "the uninstall leaves %APPDATA%\\Wispen and the notes in it"
else
  row FAIL "the uninstall leaves %APPDATA%\\Wispen and the notes in it"
fi
[ "$FAILED" = 0 ]
