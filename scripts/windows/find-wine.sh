#!/usr/bin/env bash
# Prints the 64-bit Wine loader: Debian's wine64 keeps it out of PATH unless the `wine`
# wrapper package is installed as well.
for candidate in /usr/lib/wine/wine64 /usr/lib64/wine/wine64 "$(command -v wine64 || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    echo "$candidate"
    exit 0
  fi
done
echo "wine64 is not installed; run scripts/install-deps.sh windows" >&2
exit 1
