#!/usr/bin/env bash
# Where the MinGW-w64 (-posix) run-time DLLs live that every program built with it needs:
# the C++ library, the unwinder and the threads library.
#
#   mingw-runtime.sh --folders    the folders, one a line
#   mingw-runtime.sh --dlls       the DLLs themselves, one a line
set -euo pipefail
compiler=x86_64-w64-mingw32-g++-posix
dlls=(libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
paths=()
for dll in "${dlls[@]}"; do
  path=$("$compiler" -print-file-name="$dll")
  if [ "$path" = "$dll" ]; then
    echo "$compiler does not know where $dll is" >&2
    exit 1
  fi
  paths+=("$(readlink -f "$path")")
done
case ${1:-} in
--folders) printf '%s\n' "${paths[@]}" | xargs -n 1 dirname | sort -u ;;
--dlls) printf '%s\n' "${paths[@]}" ;;
*)
  echo "usage: $0 --folders|--dlls" >&2
  exit 2
  ;;
esac
