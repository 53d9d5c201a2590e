#!/usr/bin/env bash
# The Debian package: it holds the program with its resource folder, the command, the desktop
# entry and the icon, and the program installed from it starts and quits cleanly.
source "$(dirname "$0")/lib.sh"

build=$(cd "$(dirname "$WISPEN")" && pwd)
command -v dpkg-deb >/dev/null || e2e_skip "dpkg-deb missing"
(cd "$E2E_TMP" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1) \
  || fail "cpack could not build the package"
deb=$(ls "$E2E_TMP"/pkg/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"

root="$E2E_TMP/root"
dpkg-deb -x "$deb" "$root" || fail "the package does not unpack"
app_id=invalid.wispen.Wispen
for path in usr/bin/wispen usr/share/applications/$app_id.desktop usr/share/icons/hicolor/256x256/apps/wispen.png \
  usr/share/metainfo/$app_id.metainfo.xml; do
  [ -e "$root/$path" ] || fail "the package lacks /$path"
done
# What software centres read: valid AppStream, tied to the desktop entry the package carries.
command -v appstreamcli >/dev/null || fail "appstreamcli missing (scripts/install-deps.sh installs appstream)"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$E2E_TMP/appstream.log" 2>&1 \
  || fail "the AppStream metadata does not validate"
# The tree check also finds the desktop entry that the metadata names.
appstreamcli validate-tree --no-net "$root" >"$E2E_TMP/appstream-tree.log" 2>&1 \
  || fail "the AppStream metadata does not match the packaged desktop entry"
program=$(readlink -f "$root/usr/bin/wispen")
[ -x "$program" ] || fail "/usr/bin/wispen does not lead to the program"
[ -f "$(dirname "$program")/assets/icon.png" ] || fail "the resource folder is not beside the installed program"

# What the package asks of the machine it is installed on: what the program needs at run time,
# its libraries, the X11 platform plugin and the fonts of its symbols, and nothing for building,
# testing or benchmarking it.
depends=$(dpkg -I "$deb" | sed -n 's/^ Depends: //p')
[ -n "$depends" ] || fail "dpkg -I shows no Depends for the package"
packages=$(echo "$depends" | tr ',|' '\n' | sed 's/(.*//; s/^ *//; s/ *$//' | sed '/^$/d')
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-symbola fonts-wqy-microhei; do
  grep -qx "$needed" <<<"$packages" || fail "the package does not depend on $needed: $depends"
done
for package in $packages; do
  case $package in
  *-dev | *-dev-tools | cmake | make | g++* | gcc* | clang* | *mingw* | wine* | xvfb | openbox | trayer | \
    xdotool | x11-utils | imagemagick | xcompmgr | python3* | linux-perf | valgrind | heaptrack)
    fail "the package depends on $package, which only building, testing or benchmarking needs" ;;
  esac
done

e2e_start_desktop
e2e_new_home package
e2e_write_settings
WISPEN=$program
e2e_launch installed
e2e_main_window 30 >/dev/null || fail "the installed program showed no main window"
icon=$(e2e_tray_icon 10) || fail "the installed program has no tray icon"
e2e_tray_menu_from_bottom "$icon" 1
e2e_wait_exit "$WISPEN_PID" 10 || fail "the installed program did not quit"
[ "$E2E_STATUS" = 0 ] || fail "the installed program quit with status $E2E_STATUS"
echo PASS
