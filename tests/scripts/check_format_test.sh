#!/usr/bin/env bash
# Checks scripts/check-format itself: in a small repository with the tree's
# .clang-format, a badly formatted file of every C and C++ extension
# scripts/check-layers reads makes it fail and name the file, whether the file
# is only staged or committed; well formatted, the same files pass, and a file
# of another kind is not read.
#   tests/scripts/check_format_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: check_format_test.sh SOURCE_DIR}" && pwd)
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
checker=$source_dir/scripts/check-format

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

git -C "$repo" init -q
git -C "$repo" config user.email check@example.com
git -C "$repo" config user.name check
cp "$source_dir/.clang-format" "$repo/"
good=$'int planted() {\n    return 1;\n}'
bad='int   planted( ){return 1;}'
printf '%s\n' "$good" >"$repo/kept.cpp"
git -C "$repo" add .clang-format kept.cpp
git -C "$repo" commit -qm start
"$checker" "$repo" >/dev/null || fail "a well formatted tree is refused"

planted=()
for ext in h hh hpp hxx h++ H ipp inl tpp c cc cpp cxx c++ C h.in cpp.in; do
  planted+=("src/planted.$ext")
done
mkdir -p "$repo/src"
plant() {
  for file in "${planted[@]}"; do printf '%s\n' "$1" >"$repo/$file"; done
}

# Each planted file must be named as differing.
expect_each_named() {
  if output=$("$checker" "$repo" 2>&1); then
    fail "$1: badly formatted files passed"
    return
  fi
  for file in "${planted[@]}"; do
    grep -qx "  $file" <<<"$output" || fail "$1: $file is not named: $output"
  done
}

plant "$bad"
git -C "$repo" add src
expect_each_named "staged"
git -C "$repo" commit -qm planted
expect_each_named "committed"
plant "$good"
output=$("$checker" "$repo" 2>&1) || fail "well formatted files refused: $output"
grep -q "^check-format: $((${#planted[@]} + 1)) files match" <<<"$output" ||
  fail "not every planted file was read: $output"

# Not a C or C++ file: never read, however it looks.
printf '%s\n' "$bad" >"$repo/notes.txt"
git -C "$repo" add notes.txt
"$checker" "$repo" >/dev/null || fail "a .txt file is read as C++"

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "check-format refuses a badly formatted file of every C and C++ extension"
