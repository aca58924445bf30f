#!/usr/bin/env bash
# The JPEG 2000 reader under address-space limits of 60 to 100 MiB, a MiB at a
# time, as a process under such a limit, strict overcommit or a 32-bit build
# meets them: every load must give a picture or fail with a message, at every
# limit and without one. OpenJPEG ends the process ("double free or
# corruption") when an allocation fails while it copies a main header's
# transform records into its tiles; the files are ones that did so, and ones
# the reader accepts.
#
#   j2000_memory_limit_test.sh DRIVER FILE...
# DRIVER is j2000_memory_limit from a build without sanitizers.
set -uo pipefail
driver=$1
shift
if [[ ! -x $driver ]]; then
  echo "no driver at $driver: it comes from a build without sanitizers (scripts/test makes one)" >&2
  exit 1
fi
command -v prlimit >/dev/null || { echo "prlimit (util-linux) is missing" >&2; exit 1; }

failed=0
for file in "$@"; do
  for mib in none $(seq 60 100); do
    if [[ $mib == none ]]; then
      out=$("$driver" "$file" 2>&1)
    else
      out=$(prlimit --as=$((mib << 20)) -- "$driver" "$file" 2>&1)
    fi
    status=$?
    if [[ $mib == none ]]; then
      echo "$out"
    fi
    if ((status >= 128)); then
      echo "FAIL at $mib MiB: ended by signal $((status - 128)): $out"
      failed=1
    elif ((status != 0)); then
      echo "FAIL at $mib MiB (status $status): $out"
      failed=1
    fi
  done
done
exit "$failed"
