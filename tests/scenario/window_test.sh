#!/usr/bin/env bash
# The real window, end to end.
#
#   window_test.sh VITRINE RESOURCES OBJECT.glb OUTDIR   (a sample object that ships with the app)
#
# 1. With no display (and with a display nobody answers at) the app and `view` exit 1 with one
#    error line that says so and names the offscreen form; they never hang.
# 2. Under a private X server (xvfb-run -a): the app starts on a first start, shows its first
#    frame, takes a real click (xdotool) on the German button of the language page (the choice
#    is stored), and ends with 0 on Ctrl+Q; `view` ends with 0 on SIGTERM (what a session's end
#    sends). Pictures of the screen are left in OUTDIR (window-*.png) to look at.
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is missing.
set -u
# In the sanitizer build: the system libraries' own leaks (see the file).
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../support/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

vitrine=$1
resources=$2
cube=$3
out=$4
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "window test: $*"
  for f in "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

# --- 1. no display ---------------------------------------------------------------------------
no_display() {  # NAME DISPLAY-VALUE ARGS...
  local name=$1 display=$2
  shift 2
  local status=0
  if [ -n "$display" ]; then
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" timeout 20 "$vitrine" "$@" \
      >"$work/$name.out" 2>"$work/$name.err" || status=$?
  else
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$vitrine" "$@" \
      >"$work/$name.out" 2>"$work/$name.err" || status=$?
  fi
  [ "$status" = 1 ] || fail "$name: exit status $status, expected 1"
  [ "$(wc -l <"$work/$name.err")" = 1 ] || fail "$name: expected exactly one line on stderr"
  grep -Eq '^error: vitrine: no window can be opened: .*--headless .*--screenshot' "$work/$name.err" ||
    fail "$name: the line does not say there is no window and name the offscreen form"
  rm -f "$work/$name.err"
}
no_display app "" --resources "$resources" --prefs "$work/none.json"
no_display view "" view "$cube"
no_display unreachable :9876 --resources "$resources" --prefs "$work/none.json"
[ -f "$work/none.json" ] && fail "a run without a window stored preferences"

# --- 2. a real X server ----------------------------------------------------------------------
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "window test: $tool is missing; skipped"; exit 77; }
done

cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
# Runs inside xvfb-run: DISPLAY is the private server.
set -u
vitrine=$1 resources=$2 cube=$3 out=$4 work=$5
# Waits (a bounded number of tries, not a time limit on the app) for a line in a log.
wait_for() {
  for _ in $(seq 300); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
fail() { echo "window test: $*"; cat "$work"/*.err; exit 1; }

"$vitrine" --resources "$resources" --prefs "$work/prefs.json" 2>"$work/app.err" &
pid=$!
wait_for "$work/app.err" "first frame shown" "$pid" || fail "the app showed no first frame"
grep -q "first frame shown, 540x960 pixels" "$work/app.err" || fail "the window is not 540x960"
import -window root "$out/window-first-start.png"
win=$(xdotool search --sync --name '^Vitrine$' | head -n 1)
[ -n "$win" ] || fail "no window named Vitrine"
# The German button of the first-start language page, in window coordinates (its centre in
# tests/render/reference/screens/language_page.png).
xdotool mousemove --window "$win" 270 409 click 1
for _ in $(seq 100); do
  grep -q '"CurrentLanguage": *"German"' "$work/prefs.json" 2>/dev/null && break
  sleep 0.1
done
grep -q '"CurrentLanguage": *"German"' "$work/prefs.json" 2>/dev/null || fail "the click did not pick German"
sleep 0.3
import -window root "$out/window-german.png"
xdotool key ctrl+q
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "Ctrl+Q: exit status $status, expected 0"

"$vitrine" view "$cube" 2>"$work/view.err" &
pid=$!
wait_for "$work/view.err" "first frame shown" "$pid" || fail "view showed no first frame"
sleep 0.3
vwin=$(xdotool search --sync --name "$(basename "$cube")" | head -n 1)
import -window "$vwin" "$work/view-before.png"
# The window shows what the offscreen form draws: same framing, same (sRGB) colours.
"$vitrine" view "$cube" --screenshot "$work/view-offscreen.png" 2>>"$work/view.err" || fail "view --screenshot failed"
differ=$(compare -metric AE -fuzz 3% "$work/view-before.png" "$work/view-offscreen.png" null: 2>&1 || true)
[ "${differ%%.*}" -lt 5000 ] 2>/dev/null || fail "the window's picture differs from the offscreen one ($differ pixels)"
# A drag across several frames turns the object: the picture changes.
xdotool mousemove --window "$vwin" 150 480 mousedown 1
for x in 180 210 240 270 300 330; do
  xdotool mousemove --window "$vwin" "$x" 480 sleep 0.05
done
xdotool mouseup 1
sleep 1
import -window "$vwin" "$out/window-view.png"
changed=$(compare -metric AE -fuzz 10% "$work/view-before.png" "$out/window-view.png" null: 2>&1 || true)
[ "${changed%%.*}" -gt 2000 ] 2>/dev/null || fail "a drag did not turn the object ($changed pixels changed)"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "view on SIGTERM: exit status $status, expected 0"
exit 0
EOF
xvfb-run -a -s "-screen 0 800x1100x24" bash "$work/session.sh" "$vitrine" "$resources" "$cube" "$out" "$work" ||
  fail "the session under Xvfb failed"
echo "window test: passed; pictures in $out"
