#!/usr/bin/env bash
# The program's start-up maps none of the libraries it loads only on first use
# (FFmpeg for videos, SANE for scanners, libcurl for addresses, OpenJPEG for
# JPEG 2000 files, LittleCMS for colour management): the program asks for none
# of them, and no library it links asks for them either, except LittleCMS,
# which LibRaw's own library needs: it may come with that, never by itself.
# Usage: <path of the program>
set -uo pipefail
program="$1"
libs=$(ldd "$program") || { echo "ldd cannot read $program" >&2; exit 1; }
# The list must be real: the C library is always there.
if ! grep -q 'libc\.so' <<<"$libs"; then
  echo "ldd listed no C library for $program:" >&2
  echo "$libs" >&2
  exit 1
fi
found=$(grep -E 'lib(avformat|avcodec|avutil|swscale|swresample|sane|curl|openjp2)[.-]' <<<"$libs" || true)
if [ -n "$found" ]; then
  echo "$program loads at start-up what it should load on first use:" >&2
  echo "$found" >&2
  exit 1
fi
# The libraries a file itself asks for (its NEEDED entries).
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
own=$(needed "$program") || { echo "readelf cannot read $program" >&2; exit 1; }
if ! grep -q '^libc\.so' <<<"$own"; then
  echo "readelf listed no C library among what $program asks for" >&2
  exit 1
fi
found=$(grep -E '^lib(lcms2|openjp2)\.' <<<"$own" || true)
if [ -n "$found" ]; then
  echo "$program links what it should load on first use:" >&2
  echo "$found" >&2
  exit 1
fi
if grep -q 'liblcms2\.' <<<"$libs"; then
  bringers=""
  while read -r path; do
    [[ "$path" == *liblcms2.* ]] && continue
    if needed "$path" | grep -q '^liblcms2\.'; then bringers+=" $path"; fi
  done < <(awk '$2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$libs")
  if [ -z "$bringers" ]; then
    echo "$program maps LittleCMS at start-up though no library it links needs it" >&2
    exit 1
  fi
fi
