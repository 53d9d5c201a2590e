#!/usr/bin/env bash
# The Windows side of the platform seam and of the instance lock is never built on this
# machine; a syntax-only compile with the MinGW cross compiler keeps it from rotting unseen.
set -euo pipefail
cxx=$1
root=$2
status=0
for file in "$root"/src/platform/platform_windows.cpp "$root"/src/single_instance/*.cpp; do
  if ! "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I"$root/src" "$file"; then
    echo "FAIL: $file"
    status=1
  fi
done
exit $status
