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
# Wine's own chatter would bury the tests' lines; the .NET and browser engines it offers to
# install are nothing these programs use.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$wine" "$@"
