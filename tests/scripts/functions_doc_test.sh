#!/usr/bin/env bash
# docs/functions.md must be what scripts/make-functions-doc makes from the
# bundles of this build: a function, prototype or description changed without
# regenerating it fails here.
#   tests/scripts/functions_doc_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?usage: functions_doc_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: functions_doc_test.sh SOURCE_DIR BUILD_DIR}
if ! diff -u "$source_dir/docs/functions.md" <("$source_dir/scripts/make-functions-doc" "$build"); then
  echo "docs/functions.md differs from the bundles' functions; regenerate it:"
  echo "  scripts/make-functions-doc build > docs/functions.md"
  exit 1
fi
echo "docs/functions.md matches the bundles"
