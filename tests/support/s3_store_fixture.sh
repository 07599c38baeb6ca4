#!/bin/bash
# One S3 store for a whole test run: ctest's fixture for the S3 cases (and what those cases
# run themselves when started by hand). Starts the store of s3_store.sh on free ports, puts
# the clips the cases play, and writes what the cases read to STATE/store.env:
#
#   endpoint=http://127.0.0.1:PORT   the store answers there
#   missing=WHAT                     the store cannot run here (the cases skip, saying WHAT)
#   failed=WHAT                      it did not start (the cases fail, saying WHAT)
#
#   s3_store_fixture.sh up STATE       # exits 0 when the store is up or cannot run here
#   s3_store_fixture.sh down STATE
#
# The store is stopped when the process S3_OWNER_PID (default: whoever started this script,
# ctest for the fixture) is gone, so a run that crashed or was killed leaves nothing behind.
set -uo pipefail
cmd=${1:?up or down}
state=${2:?a folder}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
store=$state/store

case $cmd in
  down)  # the endpoint goes first: no case is sent to a store that is stopping
    rm -f "$state/store.env"
    [ -d "$store" ] && bash "$here/s3_store.sh" stop "$store"
    exit 0 ;;
  up) ;;
  *) echo "s3_store_fixture: unknown command $cmd" >&2; exit 2 ;;
esac

owner=${S3_OWNER_PID:-$PPID}
[ -d "$store/run" ] && bash "$here/s3_store.sh" stop "$store"  # one left by an earlier run
rm -rf "$state"
mkdir -p "$state"

# Written whole or not at all: a case never reads half a file.
say() { printf '%s\n' "$1" > "$state/store.env.new" && mv "$state/store.env.new" "$state/store.env"; }
started=0
fail() {
  say "failed=$1"
  echo "s3_store_fixture: $1" >&2
  [ $started = 1 ] && bash "$here/s3_store.sh" stop "$store"
  exit 1
}

absent=()
for tool in radosgw ceph-mon ceph-osd monmaptool radosgw-admin curl; do
  command -v "$tool" >/dev/null || absent+=("$tool")
done
if [ ${#absent[@]} -gt 0 ]; then
  say "missing=no S3 store here (not installed: ${absent[*]})"
  exit 0
fi
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed (it makes the clips the store serves)"
command -v python3 >/dev/null || fail "python3 is not installed (it finds free ports)"

# Three ports nobody listens on: asked of the system, then given back for the store.
read -r mon mon1 gateway < <(python3 -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])') || fail "no free ports on 127.0.0.1"

export S3_OWNER_PID=$owner S3_MON_PORT=$mon S3_MON_V1_PORT=$mon1 S3_GATEWAY_PORT=$gateway S3_BUCKET=videos
bash "$here/s3_store.sh" start "$store" >"$state/start.out" 2>&1 ||
  fail "the S3 store did not start ($(tail -n 1 "$state/start.out")); logs in $store/log"
started=1

clip=$state/clip.mp4
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x90:rate=25:duration=1 \
  -c:v libx264 -pix_fmt yuv420p -movflags +faststart "$clip" >"$state/ffmpeg.out" 2>&1 ||
  fail "ffmpeg could not make the clip: $(tail -n 1 "$state/ffmpeg.out")"
for key in catalogue/English/clip.mp4 catalogue/English-Short/steam%20engine%2Bshort.mp4 \
           catalogue/T%C3%BCrk%C3%A7e/saat%20kulesi.mp4; do
  bash "$here/s3_store.sh" put "$store" "$clip" "$key" >>"$state/put.out" 2>&1 ||
    fail "the store refused the upload of $key: $(tail -n 1 "$state/put.out")"
done
say "endpoint=http://127.0.0.1:$gateway"
echo "S3 store at http://127.0.0.1:$gateway (state in $state)"
