#!/bin/sh
# Ends a test that cannot run on this machine. CTest counts exit status 77 as skipped; when CI is
# set every tool is installed, so a test that cannot run there is a fault and fails instead.
echo "SKIP: $*"
if [ -n "${CI:-}" ]; then
  echo "FAIL: CI is set, and in CI every test runs"
  exit 1
fi
exit 77
