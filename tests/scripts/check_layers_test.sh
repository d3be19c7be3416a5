#!/usr/bin/env bash
# Checks scripts/check-layers itself: a copy of the layers passes, and each
# form of a forbidden include planted in the copy makes it fail and name the
# planted file; an include that resolves into its own layer does not.
#   tests/scripts/check_layers_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: check_layers_test.sh SOURCE_DIR}" && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for layer in platform common services engine plugin editions; do
  cp -R "$source_dir/$layer" "$copy/"
done
mkdir -p "$copy/host/include/fmx"
cp -R "$source_dir/host/include/fmx/." "$copy/host/include/fmx/"
checker=$source_dir/scripts/check-layers

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$checker" "$copy" >/dev/null || fail "the clean copy is refused"

# file planted | its include line | whether the checker must refuse it
cases=(
  'services/planted.cpp|#include "engine/bv_funcs.h"|refuse'
  'services/planted.cpp|#include <engine/bv_funcs.h>|refuse'
  'services/planted.h|#  include "plugin/entry.h"|refuse'
  'common/planted.cpp|  #	include <services/request_runner.h>|refuse'
  'platform/rest/planted.cpp|#include "../../common/answers.h"|refuse'
  'engine/planted.cpp|#include "./../editions/strings_tables.h"|refuse'
  'engine/planted.cpp|#include "fmx/fmplugin.h"|refuse'
  'engine/planted.cpp|#include <fmx/fmplugin.h>|refuse'
  'services/planted.cpp|#include "../host/include/fmx/fmplugin.h"|refuse'
  'plugin/planted.cpp|#include "host/sdk/registry.h"|refuse'
  'editions/planted.cpp|#include <host/sdk/registry.h>|refuse'
  'platform/planted.cpp|#include "testing/fake_google/api_facts.h"|refuse'
  'common/planted.cpp|#include <tests/support/adapter_checks.h>|refuse'
  'engine/planted.cpp|#include "../tests/support/adapter_checks.h"|refuse'
  'plugin/planted.cpp|#include "fmx/fmplugin.h"|accept'
  'plugin/planted.cpp|#include <engine/bv_funcs.h>|accept'
  'engine/planted.cpp|#include "../platform/rest/json_object.h"|accept'
  'platform/rest/planted.cpp|#include "../text/planted_neighbour.h"|accept'
  'engine/planted.cpp|#include "filters.h"|accept'
  'editions/planted.cpp|#include <vector>|accept'
)
# The same violation in a file of every C and C++ extension the tree may use.
for ext in h hh hpp hxx h++ H ipp inl tpp c cc cpp cxx c++ C in; do
  cases+=("services/planted.$ext|#include \"engine/bv_funcs.h\"|refuse")
done
# A file of another kind is not C++: its lines are not includes.
cases+=('services/planted.txt|#include "engine/bv_funcs.h"|accept')
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  mkdir -p "$copy/$(dirname "$file")"
  printf '// planted\n%s\n' "$line" >"$copy/$file"
  if output=$("$checker" "$copy" 2>&1); then
    [ "$expected" = accept ] || fail "$file: $line passed"
  else
    if [ "$expected" = accept ]; then
      fail "$file: $line refused: $output"
    elif ! grep -q "$file" <<<"$output"; then
      fail "$file: $line refused without naming the file: $output"
    fi
  fi
  rm -f "$copy/$file"
done

"$checker" "$copy" >/dev/null || fail "the copy is refused once the planted files are gone"
if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "check-layers refuses each planted include form"
