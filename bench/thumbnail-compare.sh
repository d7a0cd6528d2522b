#!/usr/bin/env bash
# Times a whole-process preview of the same two generated images (a 3840×2160 photo-like
# and a 1920×1080 screenshot-like PNG) with our command, vips and ImageMagick, in one
# run, alternating the tools; prints each median and the ratios against ours.
set -euo pipefail
cd "$(dirname "$0")/.."
ours=build/default/bench/thumbnail
[ -x "$ours" ] || { echo "thumbnail-compare: build first (cmake --build --preset default)" >&2; exit 1; }
runs=${RUNS:-7}
# ImageMagick itself, not whatever wrapper may come first on PATH.
im=/usr/bin/convert
[ -x "$im" ] || im=convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ours" --generate photo "$work/photo.png"
"$ours" --generate screenshot "$work/screenshot.png"

# Milliseconds of one run of the command.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

for image in photo screenshot; do
  in="$work/$image.png"
  : >"$work/ours"; : >"$work/vips"; : >"$work/convert"
  rm -f "$work/ours.png" "$work/vips.png" "$work/convert.png"
  for _ in $(seq "$runs"); do
    timed "$ours" "$in" "$work/ours.png" >>"$work/ours"
    timed vips thumbnail "$in" "$work/vips.png[compression=1]" 720 >>"$work/vips"
    timed "$im" "$in" -filter Catrom -resize 720x720 -define png:compression-level=1 "$work/convert.png" >>"$work/convert"
  done
  for out in ours vips convert; do
    [ -s "$work/$out.png" ] || { echo "thumbnail-compare: $out wrote no preview of $image" >&2; exit 1; }
  done
  o=$(median <"$work/ours"); v=$(median <"$work/vips"); c=$(median <"$work/convert")
  awk -v n="$image" -v kb="$(($(stat -c %s "$in") / 1024))" -v o="$o" -v v="$v" -v c="$c" 'BEGIN {
    printf "%-10s %6d KB  thumbnail %5d ms   vips %5d ms (%.2f×)   convert %5d ms (%.2f×)\n", n, kb, o, v, v / o, c, c / o
  }'
done
echo "medians of $runs runs each; ratios are the other tool's time over ours"
