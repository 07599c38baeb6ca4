#!/usr/bin/env bash
# Runs one whole-app scenario: the real vitrine binary, once or several times in a row on one
# preferences file that starts fresh (or seeded), checking each run's exit status and output.
#
#   run_scenario.sh VITRINE PREFS [--seed JSON] RUN...
#   RUN:  --run STATUS [CHECK]... -- ARG... --end
#   CHECK: --stdout REGEX | --stderr REGEX | --once REGEX | --none REGEX | --prefs REGEX
#          | --no-prefs REGEX | --stderr-max BYTES | --stdin FILE
#
# Each run gets `--prefs PREFS` appended (except `check`, which takes none). --stdout and
# --stderr are extended regular expressions that must match some line of that run's output;
# --once must match exactly one line of stdout and stderr together, --none no line of either;
# --prefs must match some line of the preferences file after the run, --no-prefs none (a
# missing file matches none); --stderr-max bounds the size of the run's stderr; --stdin feeds
# FILE to the run's standard input through a pipe (else it reads nothing). A run that
# takes longer than 30 s is stopped and fails.
set -u

vitrine=$1
prefs=$2
shift 2
mkdir -p "$(dirname "$prefs")"
rm -f "$prefs" "$prefs".damaged-*
if [ "${1:-}" = --seed ]; then
  printf '%s\n' "$2" >"$prefs"
  shift 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "scenario: run $run: $*"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  exit 1
}

run=0
while [ $# -gt 0 ]; do
  [ "$1" = --run ] || { echo "run_scenario: expected --run, found '$1'"; exit 99; }
  want=$2
  shift 2
  run=$((run + 1))
  outs=() errs=() onces=() nones=() prefchecks=() noprefs=() errmax= input=
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
      --stdout) outs+=("$2") ;;
      --stderr) errs+=("$2") ;;
      --once) onces+=("$2") ;;
      --none) nones+=("$2") ;;
      --prefs) prefchecks+=("$2") ;;
      --no-prefs) noprefs+=("$2") ;;
      --stderr-max) errmax=$2 ;;
      --stdin) input=$2 ;;
      *) echo "run_scenario: unknown check '$1'"; exit 99 ;;
    esac
    shift 2
  done
  shift  # --
  args=()
  while [ $# -gt 0 ] && [ "$1" != --end ]; do
    args+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift  # --end
  if [ "${args[0]:-}" != check ]; then args+=(--prefs "$prefs"); fi

  if [ -n "$input" ]; then
    cat -- "$input" 2>/dev/null | timeout 30 "$vitrine" "${args[@]}" >"$work/out" 2>"$work/err"
    status=${PIPESTATUS[1]}
  else
    timeout 30 "$vitrine" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
    status=$?
  fi
  shown="${args[*]}"
  [ ${#shown} -le 400 ] || shown="${shown:0:400}... (${#shown} characters)"
  echo "run $run: vitrine $shown -> $status"
  [ "$status" = 124 ] && fail "still running after 30 s"
  [ "$status" = "$want" ] || fail "exit status $status, expected $want"
  if [ -n "$errmax" ]; then
    size=$(wc -c <"$work/err")
    [ "$size" -le "$errmax" ] || { head -c 2000 "$work/err" >"$work/err.head"; mv "$work/err.head" "$work/err"
                                   fail "stderr is $size bytes, more than $errmax"; }
  fi
  for re in ${outs[@]+"${outs[@]}"}; do
    grep -Eq -- "$re" "$work/out" || fail "no stdout line matches: $re"
  done
  for re in ${errs[@]+"${errs[@]}"}; do
    grep -Eq -- "$re" "$work/err" || fail "no stderr line matches: $re"
  done
  for re in ${onces[@]+"${onces[@]}"}; do
    n=$(cat "$work/out" "$work/err" | grep -Ec -- "$re")
    [ "$n" = 1 ] || fail "$n lines match, expected exactly one: $re"
  done
  for re in ${nones[@]+"${nones[@]}"}; do
    if cat "$work/out" "$work/err" | grep -Eq -- "$re"; then fail "a line matches: $re"; fi
  done
  for re in ${prefchecks[@]+"${prefchecks[@]}"}; do
    grep -Eq -- "$re" "$prefs" 2>/dev/null || fail "no line of $prefs matches: $re"
  done
  for re in ${noprefs[@]+"${noprefs[@]}"}; do
    ! grep -Eq -- "$re" "$prefs" 2>/dev/null || fail "a line of $prefs matches: $re"
  done
done
echo "scenario: $run run(s) passed"
