#!/usr/bin/env bash
# docs_pictures_test.sh SOURCE VITRINE OUT: tools/docs-pictures, run on a built binary into OUT,
# writes a PNG for every picture in docs/ (and leaves docs/ alone).
set -euo pipefail
source=$1 vitrine=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
before=$(cd "$source/docs" && sha256sum -- *.png)
"$source/tools/docs-pictures" "$vitrine" "$out" > "$out/list.txt"
status=0
for f in "$source"/docs/*.png; do
  name=$(basename "$f")
  if ! head -c 8 "$out/$name" 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'; then
    echo "docs-pictures: $name is missing or not a PNG"
    status=1
  fi
done
[[ "$(cd "$source/docs" && sha256sum -- *.png)" == "$before" ]] || { echo "docs-pictures: docs/ was changed"; status=1; }
[[ $status == 0 ]] && echo "docs-pictures: $(ls "$out"/*.png | wc -l) pictures"
exit $status
