#!/usr/bin/env bash
# Writes the generated inputs of the scenarios into OUT (made afresh): inputs too large to
# commit, and things that cannot be committed (a pipe, an empty folder).
#
#   make_inputs.sh OUT RESOURCES BROKEN_TURKISH_TABLE
set -euo pipefail
out=$1 resources=$2 broken_turkish=$3
rm -rf "$out"
mkdir -p "$out"

# A copy of the sample catalogue whose Turkish locale table does not parse.
cp -r "$resources" "$out/broken_turkish"
cp "$broken_turkish" "$out/broken_turkish/Turkish_Locales.xml"

# A copy whose German table lacks one key the AR guidance shows (the others are there).
cp -r "$resources" "$out/german_without_tap"
sed -i '/<LocaleResource Name="ARTapToPlace">/,/<\/LocaleResource>/d' "$out/german_without_tap/German_Locales.xml"

# A resources folder with no language records: one empty, one with a catalogue but no Languages/.
mkdir -p "$out/empty_resources" "$out/no_languages"
cp -r "$resources/ModelData" "$resources/Icons" "$out/no_languages/"

# Things --script must refuse: a folder, a file past the size limit (sparse: 100 MB of zero
# bytes without using the disk; also fed through a pipe).
mkdir -p "$out/script_folder.vtscript"
truncate -s 100M "$out/huge.vtscript"

x() { head -c "$1" /dev/zero | tr '\0' "${2:-x}"; }
# One line of a megabyte, within the file limit but past the line limit.
{ echo "frames 1"; printf 'click Canvas/%s\n' "$(x 1000000)"; } > "$out/long_line.vtscript"
# Long arguments within the line limit, failing while the script runs: an expected text and a path.
{ echo "frames 1"; printf 'expect Canvas/StartScreen/Title text %s\n' "$(x 60000 t)"; } > "$out/long_expect.vtscript"
printf 'click Canvas/%s\n' "$(x 60000 p)" > "$out/long_path.vtscript"
# An unknown command of 60000 bytes, and one made of bytes that are not UTF-8 or are controls.
printf '%s\n' "$(x 60000 j)" > "$out/long_command.vtscript"
printf 'jump\001\033[31m\377\376\n' > "$out/binary_command.vtscript"

# A click that would store a language, then an expect whose value is bad: nothing may run.
for bad in "alpha notanumber" "alpha nan" "alpha inf" "active maybe" "color #GGG" "childCount -1" "childCount many"; do
  name=$(printf '%s' "$bad" | tr -c 'a-zA-Z0-9\n' _)
  printf 'click Canvas/LanguagePage/Buttons/German\nexpect Canvas/LanguagePage %s\n' "$bad" > "$out/bad_expect_$name.vtscript"
done
