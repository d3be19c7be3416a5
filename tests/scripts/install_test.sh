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

# An installed example runs from another folder against the installed
# emulator: its File("…") and the paths it hands the plug-in are read beside
# the script, not from the current folder.
examples=$prefix/share/brisvane/examples
for file in 05-compose.fmh 09-one-call.fmh attachments/agenda.txt attachments/chart.png \
  server/10-server.fmh; do
  [ -f "$examples/$file" ] || { echo "FAIL: not installed: share/brisvane/examples/$file"; exit 1; }
done
emulator_log=$prefix/emulator.log
env -u LD_LIBRARY_PATH "$prefix/bin/fake-google" >"$emulator_log" 2>&1 &
emulator=$!
trap 'kill "$emulator" 2>/dev/null; wait "$emulator" 2>/dev/null; rm -rf "$prefix"' EXIT
root=
for _ in $(seq 300); do
  root=$(sed -n 's/^root: //p' "$emulator_log" | head -n 1)
  [ -n "$root" ] && break
  sleep 0.1
done
[ -n "$root" ] || { echo "FAIL: the installed emulator did not start"; cat "$emulator_log"; exit 1; }
elsewhere=$(mktemp -d "$prefix/elsewhere.XXXXXX")
if ! output=$(cd "$elsewhere" && env -u LD_LIBRARY_PATH BRISVANE_GOOGLE_API_ROOT="$root" \
  "$prefix/bin/fmhost" --json "$examples/05-compose.fmh" 2>&1); then
  echo "FAIL: the installed 05-compose.fmh did not run from another folder:"
  echo "$output"
  exit 1
fi
# Both attachments (one by path, one by File) were sent and read back.
for want in '"call": "ZORV_GetAttachmentCount", "type": "text", "text": "2"' \
  '"call": "ZORV_GetAttachmentName(0)", "type": "text", "text": "agenda.txt"' \
  '"call": "ZORV_GetAttachmentName(1)", "type": "text", "text": "chart.png"'; do
  if ! grep -qF "$want" <<<"$output"; then
    echo "FAIL: the installed 05-compose.fmh did not answer $want:"
    echo "$output"
    exit 1
  fi
done
if [ -n "$(ls -A "$elsewhere")" ]; then
  echo "FAIL: the example wrote into the folder it was run from: $(ls -A "$elsewhere")"
  exit 1
fi
echo "installed fmhost runs the installed bundles and an installed example from another folder"
