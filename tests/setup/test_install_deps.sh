#!/usr/bin/env bash
# The dependency script on a machine where `make test` has installed everything, with apt-get
# and sudo replaced by stubs that record each call. With everything present no set may call
# either; with packages hidden from dpkg it must ask for exactly the missing ones of its set, as
# root, and without root or an unattended sudo it must print the apt-get line and fail rather
# than wait on a password.
set -u

SCRIPT=${1:?usage: $0 path/to/install-deps.sh}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILURES=0

fail() {
  echo "FAIL: $*"
  [ -s "$TMP/out" ] && sed 's/^/  output: /' "$TMP/out"
  [ -s "$TMP/calls" ] && sed 's/^/  called: /' "$TMP/calls"
  FAILURES=$((FAILURES + 1))
}

# What the tests and the benchmarks add; none of it belongs to the run set.
TEST_TOOLS="xvfb openbox trayer xdotool imagemagick xcompmgr python3-xlib g++-mingw-w64-x86-64-posix
  wine64 clang libclang-rt-14-dev dpkg-dev dbus-daemon at-spi2-core python3-pyatspi python3-dbus python3-gi"
BENCH_TOOLS="linux-perf valgrind heaptrack"
# What the Windows build and its run under Wine add to the run set.
WINDOWS_TOOLS="ninja-build dpkg-dev perl qt6-base-dev-tools g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 libwine-dev wine64 xvfb openbox trayer xdotool x11-utils imagemagick python3 nsis"

# Every command of this machine, less sudo and apt: each case then says whether sudo exists.
TOOLS="$TMP/tools"
mkdir "$TOOLS"
IFS=: read -ra path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}" /usr/sbin /usr/bin /sbin /bin; do
  [ -d "$dir" ] && ln -s -t "$TOOLS" "$dir"/* 2>/dev/null
done
rm -f "$TOOLS"/sudo "$TOOLS"/apt "$TOOLS"/apt-get "$TOOLS"/aptitude
[ -x "$TOOLS/dpkg-query" ] || { echo "FAIL: no dpkg-query on this machine"; exit 1; }

STUBS="$TMP/stubs"
mkdir "$STUBS"

# `id -u` answers STUB_UID when it is set.
cat >"$STUBS/id" <<'EOF'
#!/bin/bash
if [ -n "${STUB_UID:-}" ] && [ "$*" = "-u" ]; then echo "$STUB_UID"; exit 0; fi
exec "$TOOLS/id" "$@"
EOF

# dpkg-query knows nothing of the packages named in STUB_HIDDEN, as on a machine without them.
cat >"$STUBS/dpkg-query" <<'EOF'
#!/bin/bash
hidden() {
  local name
  for name in $STUB_HIDDEN; do [ "$1" = "$name" ] && return 0; done
  return 1
}
args=()
names=0
for arg in "$@"; do
  hidden "$arg" && continue
  args+=("$arg")
  [[ $arg == -* ]] || names=$((names + 1))
done
if [ "$names" -eq 0 ] && [ "${#args[@]}" -lt "$#" ]; then
  echo "dpkg-query: no packages found matching the hidden ones" >&2
  exit 1
fi
exec "$TOOLS/dpkg-query" "${args[@]}"
EOF

# apt-get records its arguments and the user it runs as; it succeeds only when STUB_APT=ok.
cat >"$STUBS/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get as $(id -u): $*" >>"$CALLS"
[ "${STUB_APT:-fail}" = ok ] || { echo "E: the stub apt-get must not be called" >&2; exit 100; }
EOF
cp "$STUBS/apt-get" "$STUBS/apt"

# sudo records its arguments. STUB_SUDO=ok: runs the command as root without asking.
# STUB_SUDO=password: fails as sudo does when it would need a password, unless it has a terminal
# to ask on and is not told -n; then the user "answers" and the command runs as root.
cat >"$STUBS/sudo" <<'EOF'
#!/bin/bash
echo "sudo: $*" >>"$CALLS"
non_interactive=0
while [[ ${1:-} == -* ]]; do
  [ "$1" = -n ] && non_interactive=1
  shift
done
if [ "$STUB_SUDO" = password ]; then
  if [ "$non_interactive" = 1 ]; then echo "sudo: a password is required" >&2; exit 1; fi
  if ! (exec </dev/tty) 2>/dev/null; then
    echo "sudo: a terminal is required to read the password" >&2
    exit 1
  fi
fi
STUB_UID=0 exec "$@"
EOF
chmod +x "$STUBS"/*

# run_script <case> <set> [VAR=value...]: runs the script on the stubs, away from any terminal,
# leaving its output in $TMP/out, its calls in $TMP/calls and its exit status in $STATUS.
run_script() {
  local set=$1
  shift
  : >"$TMP/calls"
  env -i HOME="$TMP" LC_ALL=C.UTF-8 PATH="$STUBS:$TOOLS" TOOLS="$TOOLS" CALLS="$TMP/calls" \
    STUB_HIDDEN="" STUB_SUDO=password "$@" \
    setsid -w "$SCRIPT" "$set" </dev/null >"$TMP/out" 2>&1
  STATUS=$?
}

without_sudo() {
  mv "$STUBS/sudo" "$TMP/sudo.away"
}

with_sudo() {
  mv "$TMP/sudo.away" "$STUBS/sudo"
}

# The packages on the lines of file $1 that match $2, after "install" and its options, sorted.
installed_by() {
  grep -- "$2" "$1" | sed 's/.*install \(-[^ ]* \)*//' | tr ' ' '\n' | sed '/^$/d' | sort
}

sorted() {
  echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort
}

expect_no_apt() {
  local what=$1
  [ "$STATUS" = 0 ] || fail "$what: the script ended with status $STATUS"
  [ -s "$TMP/calls" ] && fail "$what: the script called apt or sudo"
  grep -q . "$TMP/out" && fail "$what: the script printed something"
}

expect_installed_as_root() {
  local what=$1 expected=$2
  [ "$STATUS" = 0 ] || fail "$what: the script ended with status $STATUS"
  grep -q '^apt-get as 0: update$' "$TMP/calls" || fail "$what: no apt-get update as root"
  [ "$(grep -c 'apt-get as 0: install' "$TMP/calls")" = 1 ] || fail "$what: not one apt-get install as root"
  grep -q '^apt-get as [^0]' "$TMP/calls" && fail "$what: apt-get ran as another user than root"
  [ "$(installed_by "$TMP/calls" '^apt-get as 0: install')" = "$(sorted "$expected")" ] ||
    fail "$what: installed [$(installed_by "$TMP/calls" '^apt-get as 0: install' | xargs)], expected [$expected]"
}

# Non-zero, apt-get never run, sudo only ever told not to ask, and the line that would do it.
expect_refused() {
  local what=$1 expected=$2
  [ "$STATUS" != 0 ] || fail "$what: the script succeeded"
  grep -q '^apt-get' "$TMP/calls" && fail "$what: apt-get was called"
  grep '^sudo: ' "$TMP/calls" | grep -qv '^sudo: -n ' && fail "$what: sudo was called without -n"
  [ "$(grep -c 'apt-get install' "$TMP/out")" = 1 ] || fail "$what: not one apt-get install line printed"
  [ "$(installed_by "$TMP/out" 'apt-get install')" = "$(sorted "$expected")" ] ||
    fail "$what: the printed line installs [$(installed_by "$TMP/out" 'apt-get install' | xargs)], expected [$expected]"
}

# Everything present: no set calls apt or sudo, as root or not.
sets="run test"
bench_missing=""
for package in $BENCH_TOOLS; do
  # shellcheck disable=SC2016 # a dpkg-query format, not a shell expansion
  "$TOOLS/dpkg-query" -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed ||
    bench_missing="$bench_missing $package"
done
if [ -z "$bench_missing" ]; then
  sets="$sets bench"
else
  echo "note:$bench_missing not installed here (only \`make bench\` installs the bench set): it is checked with them hidden"
fi
for set in $sets; do
  for uid in 0 1000; do
    run_script "$set" STUB_UID=$uid
    expect_no_apt "$set set, everything installed, uid $uid"
  done
done

# A machine with only the run set: running needs nothing more; the tests and the benchmarks ask
# for their own tools and nothing else.
hidden="$TEST_TOOLS $BENCH_TOOLS"
run_script run STUB_UID=1000 STUB_HIDDEN="$hidden"
expect_no_apt "run set, none of the test and bench tools installed"
run_script test STUB_UID=0 STUB_APT=ok STUB_HIDDEN="$hidden"
expect_installed_as_root "test set, only the run set installed" "$TEST_TOOLS"
run_script bench STUB_UID=0 STUB_APT=ok STUB_HIDDEN="$hidden"
expect_installed_as_root "bench set, only the run set installed" "$TEST_TOOLS $BENCH_TOOLS"
run_script bench STUB_UID=0 STUB_APT=ok STUB_HIDDEN="$BENCH_TOOLS"
expect_installed_as_root "bench set, the test set installed" "$BENCH_TOOLS"
run_script windows STUB_UID=0 STUB_APT=ok STUB_HIDDEN="$WINDOWS_TOOLS"
expect_installed_as_root "windows set, only the run set installed" "$WINDOWS_TOOLS"

# One package missing, by each way of becoming root.
missing="fonts-symbola"
run_script run STUB_UID=1000 STUB_SUDO=ok STUB_APT=ok STUB_HIDDEN="$missing"
expect_installed_as_root "sudo without a password" "$missing"
grep '^sudo: ' "$TMP/calls" | grep -qv '^sudo: -n ' && fail "sudo without a password: sudo was called without -n"

without_sudo
run_script run STUB_UID=0 STUB_APT=ok STUB_HIDDEN="$missing"
expect_installed_as_root "root without sudo" "$missing"

run_script run STUB_UID=1000 STUB_HIDDEN="$missing"
expect_refused "not root, no sudo" "$missing"
with_sudo

run_script run STUB_UID=1000 STUB_SUDO=password STUB_HIDDEN="$missing"
expect_refused "sudo that needs a password, no terminal" "$missing"

# With a terminal the password can be asked for, so sudo may ask.
if command -v script >/dev/null; then
  : >"$TMP/calls"
  env -i HOME="$TMP" LC_ALL=C.UTF-8 PATH="$STUBS:$TOOLS" TOOLS="$TOOLS" CALLS="$TMP/calls" \
    STUB_UID=1000 STUB_SUDO=password STUB_APT=ok STUB_HIDDEN="$missing" \
    script -qec "$SCRIPT run" /dev/null </dev/null >"$TMP/out" 2>&1
  STATUS=$?
  expect_installed_as_root "sudo that needs a password, on a terminal" "$missing"
else
  echo "note: no \`script\` command here to give the script a terminal; that case is left out"
fi

run_script everything STUB_UID=0
[ "$STATUS" = 2 ] || fail "an unknown set: status $STATUS, expected 2"
[ -s "$TMP/calls" ] && fail "an unknown set: the script called apt or sudo"

[ "$FAILURES" = 0 ] || exit 1
echo PASS
