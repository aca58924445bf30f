#!/usr/bin/env bash
# The program's start-up maps none of the libraries it loads only on first use
# (FFmpeg for videos, SANE for scanners, libcurl for addresses): neither the
# program nor any library it links asks for them. Usage: <path of the program>
set -uo pipefail
program="$1"
libs=$(ldd "$program") || { echo "ldd cannot read $program" >&2; exit 1; }
# The list must be real: the C library is always there.
if ! grep -q 'libc\.so' <<<"$libs"; then
  echo "ldd listed no C library for $program:" >&2
  echo "$libs" >&2
  exit 1
fi
found=$(grep -E 'lib(avformat|avcodec|avutil|swscale|swresample|sane|curl)[.-]' <<<"$libs" || true)
if [ -n "$found" ]; then
  echo "$program loads at start-up what it should load on first use:" >&2
  echo "$found" >&2
  exit 1
fi
