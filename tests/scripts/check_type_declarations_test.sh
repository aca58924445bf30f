#!/usr/bin/env bash
# The one-declaration check against small trees: each case writes two files
# and expects the check to pass or fail. Usage: <path of the check>
set -uo pipefail
check="$1"
failures=0

# case <expected: pass|fail> <name> <file 1> <text 1> <file 2> <text 2>
case_() {
  local expected="$1" name="$2" file1="$3" text1="$4" file2="$5" text2="$6"
  local root
  root=$(mktemp -d)
  mkdir -p "$root/$(dirname "$file1")" "$root/$(dirname "$file2")"
  printf '%s\n' "$text1" > "$root/$file1"
  printf '%s\n' "$text2" >> "$root/$file2"
  local out rc
  out=$(/usr/bin/python3 "$check" "$root" 2>&1)
  rc=$?
  rm -rf "$root"
  local got=pass
  [ $rc -ne 0 ] && got=fail
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $name: expected $expected, got $got" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! { grep -q "$file1" <<<"$out" && grep -q "$file2" <<<"$out"; }; then
    echo "FAIL: $name: the message does not name $file1 and $file2:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

vcl=platform/vcl/planted.h
lv=shell/planted.h

case_ fail "an enum in two libraries" \
  $vcl 'enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };' \
  $lv '#pragma once
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };'
case_ fail "an alias in two libraries" \
  $vcl 'using TShortCut = uint16_t;' ui/bars/planted.h 'using TShortCut = uint16_t;  // alike'
case_ fail "an alias in one namespace in two headers" \
  platform/win/planted.h 'namespace win {
using HRESULT = int32_t;
}  // namespace win' \
  platform/media/planted.h 'namespace win {

using HRESULT = int32_t;
constexpr HRESULT AVIERR_OK = 0;
}'
case_ fail "a typedef and an alias" \
  platform/rtl/planted.h 'typedef unsigned short LANGID;' app/planted.h 'using LANGID = uint16_t;'
case_ fail "a function-pointer typedef" \
  platform/rtl/planted.h 'typedef void (*TProc)(int code);' app/planted.h 'typedef void (*TProc)(int);'
case_ fail "a class and a struct" \
  $vcl 'class TFoo {
 public:
  int x;
};' \
  $lv 'struct TFoo final : public TBar<int>, private ns::TBaz {
  void Go() { if (x) { y(); } }
};'
case_ fail "a class template" \
  $vcl 'template <class T, class U = int>
struct TBox { T v; };' \
  $lv 'template <typename T> class TBox;
template <typename T> class TBox {};'
case_ fail "a nested namespace written both ways" \
  imaging/io/planted.h 'namespace a::b { struct X {}; }' \
  imaging/formats/planted.h 'namespace a {
namespace b {
struct X;
struct X {
};
}  // namespace b
}  // namespace a'
case_ fail "after a function body" \
  $vcl 'inline int f() { struct Local {}; return 0; }
struct TAfter {};' \
  $lv 'extern "C" {
struct TAfter { int n; };
}'
case_ fail "an enum class" \
  i18n/planted.h 'enum class TKind : uint8_t { a, b };' app/planted.h 'enum struct TKind { a };'

case_ pass "forward declarations" \
  $vcl 'class TStream;
struct TRecord;
enum TAlignment : uint8_t;' \
  $lv 'class TStream { int x; };
struct TRecord;
enum TAlignment : uint8_t { taLeftJustify };'
case_ pass "one name in two namespaces" \
  platform/win/planted.h 'namespace win { using HRESULT = int32_t; }' \
  app/planted.h 'using HRESULT = int32_t;'
case_ pass "member types" \
  $vcl 'struct A {
  struct Item {};
  using Value = int;
  enum Kind { k };
};' \
  $lv 'class B : public A {
  struct Item { int n; };
  typedef int Value;
  enum Kind : uint8_t { k };
};'
case_ pass "types inside function bodies" \
  $vcl 'inline void f() { struct Local {}; using V = int; }' \
  $lv 'inline void g() {
  struct Local { int n; };
  using V = int;
}'
case_ pass "comments, texts and directives" \
  $vcl '// using TFoo = int;
/* struct TFoo {}; */
#define DECLARE struct TFoo {};
struct TFoo {};' \
  $lv 'inline const char* text = "struct TFoo {";
inline const char* raw = R"x(using TFoo = int;)x";
inline char brace = '"'"'{'"'"';
using TBar = int;'
case_ pass "using-declarations and directives" \
  $vcl 'namespace win { struct HWND__; }
using win::HWND__;
using namespace win;' \
  $lv 'namespace win { struct HWND__ {}; }'
case_ pass "variables of a class type and specialisations" \
  $vcl 'struct TPoint { int x, y; };
inline TPoint origin{0, 0};
template <> struct std::hash<TPoint> { size_t operator()(const TPoint&) const; };' \
  $lv 'inline auto p = TPoint{1, 2};
template <> struct std::hash<TPoint>;'
case_ pass "source files" \
  shell/planted.cpp 'struct TLocal {};' app/planted.cpp 'struct TLocal {};'
case_ pass "a test's stand-in for a class of a library it does not link" \
  app/Main.h 'class TViewerMain {};' tests/i18n/planted.h 'class TViewerMain {};'

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
