#!/usr/bin/env bash
# run_fuzz.sh TARGET WORKDIR SECONDS "OPTIONS" SEED... : runs one libFuzzer target for SECONDS
# on a corpus copied from the seeds (files, or folders searched for files). Exit status is the
# fuzzer's: non-zero when it found a crash, a leak or a timeout.
set -euo pipefail
target="$1" work="$2" seconds="$3" options="$4"
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
n=0
for seed in "$@"; do
  if [[ -d "$seed" ]]; then
    while IFS= read -r -d '' f; do
      cp "$f" "$work/corpus/seed-$n"; n=$((n + 1))
    done < <(find "$seed" -type f -size -256k -print0 | sort -z)
  elif [[ -f "$seed" ]]; then
    cp "$seed" "$work/corpus/seed-$n"; n=$((n + 1))
  fi
done
echo "fuzz: $(basename "$target"): $n seed files, $seconds s"
# -rss_limit_mb: a run past it is a finding (unbounded memory); -timeout: one input past 10 s
# is a hang. Options of the target's own (a dictionary, a length limit) come after.
# shellcheck disable=SC2086
"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" $options "$work/corpus"
