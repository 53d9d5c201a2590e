#!/usr/bin/env bash
# Runs a Windows program of this build under Wine, with the Qt and MinGW run-time DLLs on its
# search path; CMake hands each Windows test to it.
#
#   wine-run.sh <Qt for Windows prefix> <program.exe> [arguments...]
#
# WINEPREFIX names the Wine prefix (scripts/windows/test.sh makes a fresh one per run).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qt=${1:?usage: $0 <Qt for Windows prefix> <program.exe> [arguments...]}
shift
wine=$("$here/find-wine.sh")

windows_path() {
  echo "Z:${1//\//\\}"
}

mapfile -t runtime_folders < <("$here/mingw-runtime.sh" --folders)
WINEPATH=""
for folder in "$qt/bin" "${runtime_folders[@]}"; do
  WINEPATH+="$(windows_path "$folder");"
done
export WINEPATH
export QT_PLUGIN_PATH
QT_PLUGIN_PATH=$(windows_path "$qt/plugins")
# Started from a Unix shell, a program under Wine has no console window, and Qt then sends the
# test log and its own warnings to the debugger (OutputDebugString), where nobody reads them; on
# Windows a test started from a console prints to it.
export QT_FORCE_STDERR_LOGGING=1
# Wine keeps every QT_ variable of the Unix side from its programs, since those are meant for the
# Linux Qt; it passes one on only when it is written with WINE in front. The test's own settings
# (the offscreen platform, the plug-in folder, the logging above) are meant for this Qt.
for name in $(compgen -e | grep '^QT_'); do
  export "WINE$name=${!name}"
done
# Wine's own chatter would bury the tests' lines; the .NET and browser engines it offers to
# install are nothing these programs use.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$wine" "$@"
