#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed: the
# installed fmhost must load the installed bundles (found beside its installed
# host library, not in the build tree) and every installed file must find the
# libraries it needs.
#   tests/scripts/install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR VERSION}
version=${2:?usage: install_test.sh BUILD_DIR VERSION}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
installed=(
  "$prefix/bin/fmhost" "$prefix/bin/fake-google"
  "$prefix/$libdir/brisvane/Brisvane.fmx64" "$prefix/$libdir/brisvane/BrisvaneServer.fmx64"
  "$prefix/$libdir/brisvane/libfmhost_sdk.so"
)
status=0
for file in "${installed[@]}"; do
  if [ ! -f "$file" ]; then
    echo "FAIL: not installed: ${file#"$prefix"/}"
    status=1
  elif ldd "$file" | grep -q 'not found'; then
    echo "FAIL: ${file#"$prefix"/} misses libraries:"
    ldd "$file" | grep 'not found'
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

# The host library fmhost loads is the installed one.
sdk=$(ldd "$prefix/bin/fmhost" | sed -n 's/.*libfmhost_sdk\.so => \([^ ]*\).*/\1/p')
if [ "$(readlink -f "$sdk")" != "$(readlink -f "$prefix/$libdir/brisvane/libfmhost_sdk.so")" ]; then
  echo "FAIL: the installed fmhost loads its host library from ${sdk:-nowhere}"
  exit 1
fi

expect() {
  local what=$1 want=$2; shift 2
  local got
  if ! got=$(cd "$prefix" && "$@" 2>&1) || [ "$got" != "$want" ]; then
    echo "FAIL: $what: wanted \"$want\", got \"$got\""
    status=1
  fi
}
# Run from elsewhere than the build tree, with no path to the bundle (the
# installed layout), and with the bundle named.
expect "desktop bundle found by fmhost" "Brisvane $version" \
  env -u LD_LIBRARY_PATH "$prefix/bin/fmhost" -e 'ZORV_Version("long")'
expect "server bundle found by fmhost" "Brisvane Server $version" \
  env -u LD_LIBRARY_PATH "$prefix/bin/fmhost" --server -e 'ZORV_Version("long")'
expect "desktop bundle named" "$version" \
  env -u LD_LIBRARY_PATH "$prefix/bin/fmhost" --bundle "$prefix/$libdir/brisvane/Brisvane.fmx64" \
  -e 'ZORV_Version("short")'
[ "$status" -eq 0 ] || exit 1
echo "installed fmhost runs the installed bundles"
