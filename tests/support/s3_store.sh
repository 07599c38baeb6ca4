#!/bin/bash
# A throw-away S3 store on loopback for tests: a single-node cluster (one monitor, one OSD
# kept in memory) and its RADOS gateway on 127.0.0.1, which checks SigV4 signatures.
#
#   s3_store.sh start DIR      # prints "endpoint=http://127.0.0.1:PORT" when it answers
#   s3_store.sh put DIR FILE ENCODED_KEY
#   s3_store.sh stop DIR
#
# Ports, keys and the bucket come from the environment: S3_MON_PORT, S3_MON_V1_PORT,
# S3_GATEWAY_PORT, S3_ACCESS_KEY, S3_SECRET_KEY, S3_BUCKET. With S3_OWNER_PID set, a watchdog
# stops the store when that process is gone (a test that crashed leaves nothing running).
# Packages: radosgw ceph-mon ceph-osd (no recommends) and curl.
set -euo pipefail
cmd=${1:?start, put or stop}
dir=${2:?a folder}
mon=${S3_MON_PORT:-43310}
mon1=${S3_MON_V1_PORT:-46790}
gw=${S3_GATEWAY_PORT:-47490}
access=${S3_ACCESS_KEY:-AKIDVITRINETEST00001}
secret=${S3_SECRET_KEY:-vitrine/test/secret/0123456789abcdefghij}
bucket=${S3_BUCKET:-videos}
conf=$dir/ceph.conf
endpoint=http://127.0.0.1:$gw

stop_store() {  # only what this store started, by its recorded ids
  local ids=() f
  for f in "$dir"/run/gateway.pid "$dir"/run/osd.pid "$dir"/run/mon.pid; do
    [ -f "$f" ] && ids+=("$(cat "$f")") && rm -f "$f"
  done
  [ ${#ids[@]} -eq 0 ] && return 0
  kill "${ids[@]}" 2>/dev/null || true
  for _ in $(seq 10); do kill -0 "${ids[@]}" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "${ids[@]}" 2>/dev/null || true   # the gateway takes seconds to leave on its own
}

signed() {  # curl with a header-signed request as the store's user
  curl -fsS --aws-sigv4 "aws:amz:us-east-1:s3" --user "$access:$secret" \
       -H "x-amz-content-sha256: UNSIGNED-PAYLOAD" "$@"
}

case $cmd in
  stop)
    [ -f "$dir/run/watchdog.pid" ] && kill "$(cat "$dir/run/watchdog.pid")" 2>/dev/null || true
    rm -f "$dir/run/watchdog.pid"
    stop_store
    exit 0 ;;
  put)
    signed -T "${3:?a file}" "$endpoint/$bucket/${4:?an encoded key}" -o /dev/null
    exit 0 ;;
  start) ;;
  *) echo "s3_store: unknown command $cmd" >&2; exit 2 ;;
esac

trap 'echo "s3_store: the store did not start; logs in $dir/log" >&2; stop_store' ERR
rm -rf "$dir"
mkdir -p "$dir"/{run,log,mon.a,osd.0}
fsid=$(cat /proc/sys/kernel/random/uuid)
cat > "$conf" <<CONF
[global]
fsid = $fsid
mon_host = [v2:127.0.0.1:$mon,v1:127.0.0.1:$mon1]
public_addr = 127.0.0.1
cluster_addr = 127.0.0.1
# no authentication between the daemons; S3 clients still sign every request
auth_cluster_required = none
auth_service_required = none
auth_client_required = none
# the gateway asks for a secure monitor connection, which needs authentication: use crc
ms_mon_client_mode = crc
run_dir = $dir/run
admin_socket = $dir/run/\$name.asok
log_file = $dir/log/\$name.log
mon_data = $dir/mon.\$id
osd_data = $dir/osd.\$id
osd_objectstore = memstore
memstore_device_bytes = 536870912
osd_pool_default_size = 1
osd_pool_default_min_size = 1
mon_allow_pool_size_one = true
mon_warn_on_pool_no_redundancy = false
osd_crush_chooseleaf_type = 0
osd_pool_default_pg_autoscale_mode = off
osd_pool_default_pg_num = 8
osd_pool_default_pgp_num = 8
mon_max_pg_per_osd = 1000
# commit monitor changes at once (a second each by default, and the gateway makes a dozen)
paxos_propose_interval = 0.01
paxos_min_wait = 0.01
[client.rgw.a]
rgw_frontends = beast endpoint=127.0.0.1:$gw
CONF

monmaptool --create --fsid "$fsid" --addv a "[v2:127.0.0.1:$mon,v1:127.0.0.1:$mon1]" "$dir/monmap" >/dev/null
ceph-mon -c "$conf" -i a --mkfs --monmap "$dir/monmap" >"$dir/log/mon-mkfs.out" 2>&1
ceph-mon -c "$conf" -i a -f >"$dir/log/mon.out" 2>&1 & echo $! > "$dir/run/mon.pid"
uuid=$(cat /proc/sys/kernel/random/uuid)
id=$(timeout 120 ceph -c "$conf" osd new "$uuid")
ceph-osd -c "$conf" -i "$id" --mkfs --osd-uuid "$uuid" >"$dir/log/osd-mkfs.out" 2>&1
ceph-osd -c "$conf" -i "$id" -f >"$dir/log/osd.out" 2>&1 & echo $! > "$dir/run/osd.pid"
radosgw -c "$conf" -n client.rgw.a -f >"$dir/log/gateway.out" 2>&1 & echo $! > "$dir/run/gateway.pid"
if [ -n "${S3_OWNER_PID:-}" ]; then
  ( trap '' HUP
    while kill -0 "$S3_OWNER_PID" 2>/dev/null; do sleep 0.5; done
    stop_store
    rm -f "$dir/run/watchdog.pid" ) </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/run/watchdog.pid"
fi
# About a second on an idle machine; up to two minutes while a loaded one builds beside it.
for _ in $(seq 2400); do curl -fs -o /dev/null "$endpoint/" && break; sleep 0.05; done
curl -fs -o /dev/null "$endpoint/"
timeout 60 radosgw-admin -c "$conf" user create --uid=vitrine --display-name=vitrine \
  --access-key="$access" --secret-key="$secret" >"$dir/log/user.json"
signed -X PUT "$endpoint/$bucket" -o /dev/null
echo "endpoint=$endpoint"
