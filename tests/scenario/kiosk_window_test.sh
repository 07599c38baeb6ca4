#!/usr/bin/env bash
# Kiosk mode in the real window, under a private X server (xvfb-run -a, a 1280 x 800 screen):
# the app fills the screen, Ctrl+Q leaves it running (and says so once), the idle return comes
# after --idle-seconds with the stored language kept and the screen as a fresh start shows it, Ctrl+Alt+Shift+Q ends it with status 4
# and SIGTERM with 0. Pictures of the screen are left in OUTDIR (kiosk-*.png) to look at.
#
#   kiosk_window_test.sh VITRINE RESOURCES OUTDIR
# Exits 77 (skipped) when xvfb-run, xdotool or ImageMagick's import is missing.
set -u
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../support/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

vitrine=$1
resources=$2
out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "kiosk window test: $tool is missing; skipped"; exit 77; }
done

cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
# Runs inside xvfb-run: DISPLAY is the private server.
set -u
vitrine=$1 resources=$2 out=$3 work=$4
# Waits (a bounded number of tries, not a time limit on the app) for a line in a log.
wait_for() {
  for _ in $(seq 300); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
fail() { echo "kiosk window test: $*"; cat "$work"/*.err; exit 1; }
printf '{"CurrentLanguage": "German"}\n' >"$work/prefs.json"

"$vitrine" --kiosk --idle-seconds 2 --resources "$resources" --prefs "$work/prefs.json" 2>"$work/kiosk.err" &
pid=$!
wait_for "$work/kiosk.err" "first frame shown" "$pid" || fail "the kiosk showed no first frame"
grep -q "first frame shown, 1280x800 pixels" "$work/kiosk.err" || fail "the kiosk does not fill the 1280x800 screen"
win=$(xdotool search --sync --name '^Vitrine$' | head -n 1)
[ -n "$win" ] || fail "no window named Vitrine"
# A model opened with a real click (the first entry of the list, in screen pixels).
xdotool mousemove 640 160 click 1
sleep 0.5
import -window root "$out/kiosk-detail.png"
xdotool key ctrl+q
xdotool key ctrl+q
wait_for "$work/kiosk.err" "Ctrl+Q is ignored" "$pid" || fail "Ctrl+Q ended the kiosk or was not said"
[ "$(grep -c 'Ctrl+Q is ignored' "$work/kiosk.err")" = 1 ] || fail "the refusal was said more than once"
wait_for "$work/kiosk.err" "back to the start screen" "$pid" || fail "no idle return"
sleep 0.5
import -window root "$out/kiosk-after-idle.png"
# The whole screen shows the start screen as a fresh start draws it offscreen at that size.
"$vitrine" --headless --size 1280x800 --frames 2 --resources "$resources" --prefs "$work/prefs.json" \
  --screenshot "$work/fresh.png" 2>"$work/fresh.err" || fail "the offscreen start failed"
differ=$(compare -metric AE -fuzz 3% "$out/kiosk-after-idle.png" "$work/fresh.png" null: 2>&1 || true)
[ "${differ%%.*}" -lt 5000 ] 2>/dev/null || fail "the screen after the idle return differs from a fresh start ($differ pixels)"
grep -q '"CurrentLanguage": *"German"' "$work/prefs.json" || fail "the stored language changed"
xdotool key ctrl+alt+shift+q
status=0
wait "$pid" || status=$?
[ "$status" = 4 ] || fail "the staff's chord: exit status $status, expected 4"
grep -q "kiosk: quitting on the staff's chord" "$work/kiosk.err" || fail "the staff's quit was not logged"

"$vitrine" --kiosk --resources "$resources" --prefs "$work/prefs.json" 2>"$work/term.err" &
pid=$!
wait_for "$work/term.err" "first frame shown" "$pid" || fail "the second kiosk showed no first frame"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "SIGTERM: exit status $status, expected 0"
grep -q "kiosk: quitting on a signal" "$work/term.err" || fail "the signal's quit was not logged"
exit 0
EOF
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/session.sh" "$vitrine" "$resources" "$out" "$work" ||
  { echo "kiosk window test: the session under Xvfb failed"; exit 1; }
echo "kiosk window test: passed; pictures in $out"
