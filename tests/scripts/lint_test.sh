#!/usr/bin/env bash
# The lint script against one-file sources: each case writes a file, gives it
# a compile command of its own and expects the lint to pass or fail.
# Usage: <path of scripts/lint>
set -uo pipefail
lint="$1"
failures=0

# case <expected: pass|fail> <what> <source text>
case_() {
  local expected="$1" what="$2" text="$3"
  local root
  root=$(mktemp -d)
  printf '%s\n' "$text" > "$root/planted.cpp"
  printf '[{"directory": "%s", "command": "clang++ -std=c++20 -c planted.cpp", "file": "planted.cpp"}]\n' \
    "$root" > "$root/compile_commands.json"
  local out rc
  out=$(bash "$lint" -b "$root" "$root/planted.cpp" 2>&1)
  rc=$?
  rm -rf "$root"
  local got=pass
  [ $rc -ne 0 ] && got=fail
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what: expected $expected, got $got" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

case_ pass "code in the house style" $'#include <memory>\n\nint Twice(int v) { return v * 2; }'
case_ fail "an access specifier indented" $'class A {\n public:\n  int v = 0;\n};'
case_ fail "a line past 120 columns" "int Sum(int aaaaaaaaaaaaaaaaaaaa, int bbbbbbbbbbbbbbbbbbbbbbbb, int cccccccccccccccccccccccc, int ddddddddddddd) { return 0; }"
case_ fail "a check the code keeps" $'#include <cstddef>\n\nint* Nothing() { return NULL; }'
case_ fail "a compile error" 'int Broken() { return undeclared; }'

[ $failures -eq 0 ] || exit 1
echo "lint: all cases as expected"
