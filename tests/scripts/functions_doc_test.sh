#!/usr/bin/env bash
# docs/functions.md must be what scripts/make-functions-doc makes from the
# bundles of this build: a function, prototype or description changed without
# regenerating it fails here. Its opening says which functions answer nothing
# rather than text: every function of both bundles is called with no session
# and its fewest arguments, and those that answer nothing must be exactly the
# ones it names.
#   tests/scripts/functions_doc_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?usage: functions_doc_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: functions_doc_test.sh SOURCE_DIR BUILD_DIR}
doc=$source_dir/docs/functions.md
if ! diff -u "$doc" <("$source_dir/scripts/make-functions-doc" "$build"); then
  echo "docs/functions.md differs from the bundles' functions; regenerate it:"
  echo "  scripts/make-functions-doc build > docs/functions.md"
  exit 1
fi
echo "docs/functions.md matches the bundles"

# The names between "; but" and "answer(s) nothing" in the opening paragraph.
opening=$(sed -n '/^Every function answers text/,/^$/p' "$doc" | tr '\n' ' ')
claimed=$(sed -n 's/.*; but \(.*\) answers\{0,1\} nothing.*/\1/p' <<<"$opening" |
  { grep -o 'ZORV_[A-Za-z]*' || true; } | sort -u | paste -sd' ' -)
if [ -z "$claimed" ]; then
  echo "docs/functions.md no longer names the functions that answer nothing"
  exit 1
fi

# Nothing reaches a service or the user's own files: no session is loaded,
# the sign-in's browser fails at once and its waits are short.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config BROWSER=false BRISVANE_WAIT_SCALE=0.01
export DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/no-session-bus
export BRISVANE_GOOGLE_API_ROOT=http://127.0.0.1:9
status=0
for edition in "Brisvane.fmx64" "BrisvaneServer.fmx64 --app-kind 3"; do
  read -r bundle kind <<<"$edition"
  host=("$build/bin/fmhost" --bundle "$build/bundles/$bundle" $kind)
  calls=()
  while IFS='|' read -r _ _ prototype count _; do
    name=$(grep -o 'ZORV_[A-Za-z]*' <<<"$prototype")
    fewest=$(grep -o '^ *[0-9]*' <<<"$count" | tr -d ' ')
    args=()
    for ((i = 0; i < fewest; i++)); do args+=('""'); done
    if ((fewest == 0)); then calls+=(-e "$name"); else
      calls+=(-e "$name($(IFS=';'; echo "${args[*]}"))")
    fi
  done < <("${host[@]}" --list-markdown | tail -n +3)
  nothing=$("${host[@]}" --json "${calls[@]}" | sed -n 's/.*"call": "\(ZORV_[A-Za-z]*\).*"type": "none".*/\1/p' |
    sort -u | paste -sd' ' -)
  if [ "$nothing" != "$claimed" ]; then
    echo "$bundle: the functions that answer nothing are \"$nothing\"; docs/functions.md names \"$claimed\""
    status=1
  fi
done
[ $status -eq 0 ] && echo "the functions that answer nothing are the ones docs/functions.md names: $claimed"
exit $status
