#!/bin/bash
# The default browser of the end-to-end sign-in tests: headless Chromium loads
# the URL, follows its redirects and dumps the page it ends on. It runs as
# root here, so without its sandbox, with a throwaway HOME and profile.
#   BRISVANE_TEST_BROWSER_OUT  prefix of what it leaves: .dom (the final page),
#                              .log (Chromium's messages), .exit (its status, written last)
#   BRISVANE_TEST_BROWSER_TIMEOUT  seconds before it is killed (default 30)
set -u
url="$1"
out="${BRISVANE_TEST_BROWSER_OUT:?}"
home="$(mktemp -d)"
HOME="$home" timeout --kill-after=5 "${BRISVANE_TEST_BROWSER_TIMEOUT:-30}" chromium \
  --headless --no-sandbox --disable-gpu --disable-background-networking \
  --disable-component-update --disable-sync --no-first-run \
  --user-data-dir="$home/profile" --dump-dom "$url" > "$out.dom" 2> "$out.log"
status=$?
rm -rf "$home"
echo "$status" > "$out.exit.tmp"
mv "$out.exit.tmp" "$out.exit"
