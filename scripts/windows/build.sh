#!/usr/bin/env bash
# Builds Wispen for Windows: Qt for Windows once into the cache (build-qt.sh), then the program
# and every unit test from the project's own CMake files, then a portable folder that runs on a
# Windows machine as it is. Prints how long each step took.
#
#   build.sh <build folder>        the portable folder becomes <build folder>/Wispen
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(mkdir -p "${1:?usage: $0 <build folder>}" && cd "$1" && pwd)
cache=${WISPEN_CACHE:-$HOME/.cache/wispen}
jobs=${JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32

started=$(date +%s.%N)
step_started=$started
seconds_between() {
  awk -v from="$1" -v to="$2" -v name="$3" 'BEGIN { printf "== %-34s %6.1f s\n", name, to - from }' |
    tee -a "$build/timings.txt"
}
timed() {
  local name=$1 now
  shift
  "$@"
  now=$(date +%s.%N)
  seconds_between "$step_started" "$now" "$name"
  step_started=$now
}

# Its output is kept in full beside the build: the lines that say why a Qt build stopped come
# long before its last line, which names the prefix.
build_qt() {
  "$here/build-qt.sh" "$cache" 2>&1 | tee "$build/qt-build.log"
  qt=$(tail -n 1 "$build/qt-build.log")
}

# The JSON library is headers only; its Debian copy is staged into a prefix of its own, since
# the cross build must not look into /usr/include, where glibc's headers would shadow MinGW's.
stage_json() {
  json_prefix=$cache/nlohmann-json
  mkdir -p "$json_prefix/include" "$json_prefix/share/cmake"
  ln -sfn /usr/include/nlohmann "$json_prefix/include/nlohmann"
  rm -rf "$json_prefix/share/cmake/nlohmann_json"
  cp -r /usr/share/cmake/nlohmann_json "$json_prefix/share/cmake/"
}

configure() {
  cmake -S "$repo" -B "$build/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -Dnlohmann_json_DIR="$json_prefix/share/cmake/nlohmann_json" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh;$qt" >"$build/configure.log" ||
    { tail -n 40 "$build/configure.log"; return 1; }
  echo "$qt" >"$build/qt-prefix"
}

compile_program() {
  cmake --build "$build/cmake" --parallel "$jobs" --target wispen
}

compile_tests() {
  cmake --build "$build/cmake" --parallel "$jobs"
}

# The DLLs a program or DLL loads by name, as its import table lists them.
imports_of() {
  "$mingw-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'
}

# Copies into the portable folder every DLL that `file` needs and that is not part of Windows,
# and what those need in turn.
copy_dependencies() {
  local file=$1 dll found
  for dll in $(imports_of "$file"); do
    [ -e "$portable/$dll" ] && continue
    found=""
    for folder in "$qt/bin" "${runtime_folders[@]}"; do
      [ -e "$folder/$dll" ] && found=$folder/$dll && break
    done
    # Anything else is the system's own (kernel32, user32, the C run-time...).
    [ -n "$found" ] || continue
    cp "$found" "$portable/$dll"
    copy_dependencies "$portable/$dll"
  done
}

lay_out_portable_folder() {
  portable=$build/Wispen
  mapfile -t runtime_folders < <("$here/mingw-runtime.sh" --folders)
  rm -rf "$portable"
  mkdir -p "$portable"
  cp "$build/cmake/wispen.exe" "$portable/"
  cp -r "$repo/assets" "$portable/assets"
  rm -f "$portable/assets/"*.in "$portable/assets/"*.desktop "$portable/assets/"*.metainfo.xml
  # Qt looks for its plug-ins in these folders beside the program.
  local plugin
  for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll \
    imageformats/qjpeg.dll imageformats/qgif.dll; do
    mkdir -p "$portable/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$portable/$plugin"
  done
  local file
  for file in "$portable/wispen.exe" "$portable"/*/*.dll; do
    copy_dependencies "$file"
  done
  "$mingw-strip" --strip-unneeded "$portable/wispen.exe" "$portable"/*.dll "$portable"/*/*.dll
  du -sh "$portable" | sed 's/^/portable folder: /'
}

: >"$build/timings.txt"
timed "Qt for Windows (built or reused)" build_qt
timed "JSON headers staged" stage_json
timed "configured" configure
timed "program built" compile_program
timed "portable folder laid out" lay_out_portable_folder
timed "unit tests built" compile_tests
seconds_between "$started" "$(date +%s.%N)" total
