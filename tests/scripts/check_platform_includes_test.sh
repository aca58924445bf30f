#!/usr/bin/env bash
# The platform check against small trees: each case plants one line in one
# file of a tree whose top CMakeLists.txt adds the layers in their order, and
# expects the check to pass or fail. Usage: <path of the check>
set -uo pipefail
check="$1"
failures=0

layers='add_subdirectory(platform/rtl)
add_subdirectory(platform/classes)
add_subdirectory(platform/gdi)
add_subdirectory(platform/shell)
add_subdirectory(platform/win)
add_subdirectory(platform/display)
add_subdirectory(platform/display/sdl)
add_subdirectory(platform/com)
add_subdirectory(platform/shell/folders)
add_subdirectory(platform/vcl)
add_subdirectory(i18n)
add_subdirectory(imaging/io)
add_subdirectory(imaging/formats)
add_subdirectory(imaging/processing)
add_subdirectory(imaging/view)
add_subdirectory(shell)
add_subdirectory(app)
if(DUPLEXION_TESTS)
  add_subdirectory(tests)
endif()'

# case <expected: pass|fail> <file> <line> [top CMakeLists.txt, default: the layers above]
case_() {
  local expected="$1" file="$2" line="$3" cmakelists="${4-$layers}"
  local root
  root=$(mktemp -d)
  mkdir -p "$root/$(dirname "$file")"
  printf '%s\n' "$line" > "$root/$file"
  [ -n "$cmakelists" ] && printf '%s\n' "$cmakelists" > "$root/CMakeLists.txt"
  local out rc
  out=$(bash "$check" "$root" 2>&1)
  rc=$?
  rm -rf "$root"
  local got=pass
  [ $rc -ne 0 ] && got=fail
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file with '$line': expected $expected, got $got" >&2
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "$file" <<<"$out"; then
    echo "FAIL: the message does not name $file:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

case_ fail imaging/core/planted.cpp '#include <unistd.h>'
case_ fail imaging/io/planted.h '  #  include <sys/stat.h>'
case_ fail app/planted.cpp '#include <dirent.h>'
case_ fail tests/imaging/core/planted_test.cpp '#include <fcntl.h>'
case_ fail tests/support/planted.cpp '#include <pwd.h>'
case_ fail app/planted.cpp 'std::ifstream in("/proc/self/status");'
case_ fail imaging/core/planted.cpp 'const char* cpus = "/sys/devices/system/cpu";'
case_ pass platform/rtl/planted.cpp '#include <unistd.h>'
case_ pass platform/shell/planted.cpp 'std::ifstream in("/proc/self/status");'
case_ pass tests/platform/classes/planted_test.cpp '#include <sys/resource.h>'
case_ pass imaging/view/planted.cpp '#include "imaging/processing/ieresample.h"'
case_ pass imaging/core/planted.cpp '#include <cstdio>'

# Each layer includes only itself and the layers before it.
case_ fail platform/shell/planted.h '#include "platform/com/com.h"'
case_ fail platform/shell/planted.cpp '#include "platform/shell/folders/shlobj.h"'
case_ fail platform/display/planted.cpp '#include "platform/display/sdl/sdl.h"'
case_ fail imaging/io/planted.cpp '#include "imaging/formats/ieformats.h"'
case_ fail imaging/view/planted.h '#  include <app/Main.h>'
case_ fail i18n/planted.h '#include "shell/LvPaintInfo.h"'
case_ fail platform/rtl/planted.cpp '#include "platform/vcl/forms.h"'
case_ fail platform/shell/planted.cpp '#include "folders/shlobj.h"'
case_ fail platform/shell/planted.cpp '#include "../com/com.h"'
case_ pass platform/shell/folders/planted.cpp '#include "platform/com/com.h"'
case_ pass platform/shell/folders/planted.cpp '#include "platform/shell/pidl.h"'
case_ pass platform/display/sdl/planted.cpp '#include "platform/display/display.h"'
case_ pass platform/display/sdl/planted.cpp '#include <SDL2/SDL.h>'
case_ pass shell/planted.cpp '#include "platform/shell/folders/shlobj.h"'
case_ pass app/planted.cpp '#include "imaging/view/voviderview.h"'
case_ pass platform/shell/planted.cpp '#include "platform/shell/pidl.h"'
case_ pass platform/win/planted.cpp '#include "folderless.h"'
# tests/ may include any layer.
case_ pass tests/platform/rtl/planted_test.cpp '#include "app/Main.h"'
# The order is the top CMakeLists.txt's, whatever it is.
case_ pass platform/shell/planted.cpp '#include "platform/gdi/gdi.h"'
case_ fail platform/shell/planted.cpp '#include "platform/gdi/gdi.h"' 'add_subdirectory(platform/shell)
add_subdirectory(platform/gdi)'

# Without a layer in the top CMakeLists.txt the order is unknown: a failure
# that says so, not a pass.
root=$(mktemp -d)
mkdir -p "$root/platform/shell"
printf '#include "platform/shell/pidl.h"\n' > "$root/platform/shell/planted.cpp"
printf 'add_subdirectory(tests)\n' > "$root/CMakeLists.txt"
if out=$(bash "$check" "$root" 2>&1); then
  echo "FAIL: a tree whose CMakeLists.txt adds no layer passed" >&2
  failures=$((failures + 1))
elif ! grep -q "order of the layers is unknown" <<<"$out"; then
  echo "FAIL: the message does not say that the order is unknown:" >&2
  echo "$out" >&2
  failures=$((failures + 1))
fi
rm -rf "$root"

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
