#!/bin/bash
# A stand-in browser: writes each argument it was given, NUL-terminated, and
# the descriptors it inherited and its process ID, then marks itself done.
out="${BRISVANE_TEST_BROWSER_OUT:?}"
printf '%s\0' "$0" "$@" > "$out.args"
ls -l "/proc/$$/fd" > "$out.fds"
echo "$$" > "$out.pid"
touch "$out.done"
