#!/usr/bin/env bash
# tools/run keeps stdout for the app: the setup's lines and a good build's output stay off it,
# and a failed build shows its log on stderr and stops. Runs a copy of tools/run and
# tools/setup in a temporary root, with stand-ins for cmake, dpkg-query and apt-get on PATH
# that print on stdout the way the real ones do; nothing is built or installed.
#
#   tools_run_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "tools_run_test: $*"; failures=$((failures + 1)); }

mkdir -p "$work/root/tools" "$work/bin"
cp "$source_dir/tools/run" "$source_dir/tools/setup" "$work/root/tools/"
echo "present-package missing-package" > "$work/root/tools/packages.txt"

cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "-- Configuring done (cmake $*)"
echo "cmake: a note on stderr" >&2
if [ "$1" = --build ]; then
  echo "[1/2] Building CXX object main.cpp.o"
  if [ -n "${STUB_BUILD_FAILS:-}" ]; then echo "main.cpp:1: error: the compiler says no"; exit 1; fi
  mkdir -p "$2/src/app"
  printf '#!/usr/bin/env bash\necho "app: $*"\n' > "$2/src/app/vitrine"
  chmod +x "$2/src/app/vitrine"
fi
STUB
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
name="${!#}"
if [ "$name" = missing-package ] && [ ! -e "$STUB_INSTALLED" ]; then echo -n not-installed; else echo -n installed; fi
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "Reading package lists... (apt-get $*)"
[ "$1" = install ] && touch "$STUB_INSTALLED"
exit 0
STUB
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" STUB_INSTALLED="$work/installed"

run() {  # run LABEL: tools/run --headless, output in $work/out and $work/err, status in $status
  "$work/root/tools/run" --headless >"$work/out" 2>"$work/err"
  status=$?
}
show() { echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; }

# 1. A package is missing. As root the setup installs it and the app runs; as another user the
#    setup prints the command to run and tools/run stops. Either way stdout holds the app's
#    output only.
run
if [ "$(id -u)" = 0 ]; then
  [ "$status" = 0 ] || { fail "install and build: status $status, expected 0"; show; }
  [ "$(cat "$work/out")" = "app: --resources $work/root/resources --headless" ] ||
    { fail "install and build: stdout holds more than the app's line"; show; }
  grep -q "^tools/setup: installing missing-package" "$work/err" ||
    { fail "install: the setup's line is not on stderr"; show; }
  grep -q "^Reading package lists" "$work/err" ||
    { fail "install: the package tool's output is not on stderr"; show; }
else
  [ "$status" = 1 ] || { fail "setup as a user: status $status, expected 1"; show; }
  [ ! -s "$work/out" ] || { fail "setup as a user: stdout is not empty"; show; }
  grep -q "sudo apt-get install .*missing-package" "$work/err" || { fail "setup as a user: no install line"; show; }
  touch "$STUB_INSTALLED"
fi

# 2. Everything installed, a good build: only the app's line on stdout, no build output at all.
run
[ "$status" = 0 ] || { fail "good build: status $status, expected 0"; show; }
[ "$(cat "$work/out")" = "app: --resources $work/root/resources --headless" ] ||
  { fail "good build: stdout holds more than the app's line"; show; }
[ ! -s "$work/err" ] || { fail "good build: stderr is not empty"; show; }
grep -q "Building CXX object" "$work/root/build-release/tools-run.log" || fail "good build: no log in build-release/tools-run.log"

# 3. A failed build: status 1, nothing on stdout, the build's log (stdout and stderr) on stderr.
STUB_BUILD_FAILS=1 run
[ "$status" = 1 ] || { fail "failed build: status $status, expected 1"; show; }
[ ! -s "$work/out" ] || { fail "failed build: stdout is not empty"; show; }
for line in "the build failed" "main.cpp:1: error: the compiler says no" "cmake: a note on stderr"; do
  grep -qF "$line" "$work/err" || { fail "failed build: stderr lacks '$line'"; show; }
done

[ "$failures" = 0 ] && echo "tools_run_test: passed"
exit $((failures > 0))
