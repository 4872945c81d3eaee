#!/usr/bin/env bash
# Each file given (a library or a program) loads neither Qt Widgets nor Qt PrintSupport, not even
# through another library it loads: ldd lists everything the dynamic loader would load for it.
set -uo pipefail
status=0
for file in "$@"; do
  if [ ! -e "$file" ]; then
    echo "FAIL: $file does not exist" >&2
    status=1
    continue
  fi
  loaded=$(ldd "$file") || { echo "FAIL: ldd $file" >&2; status=1; continue; }
  grep -q 'libQt6Gui' <<<"$loaded" || { echo "FAIL: $file does not load Qt Gui, so this check proves nothing" >&2; status=1; }
  if grep -E 'libQt6(Widgets|PrintSupport)' <<<"$loaded" >&2; then
    echo "FAIL: $(basename "$file") loads the libraries above" >&2
    status=1
  else
    echo "$(basename "$file"): $(grep -oE 'libQt6[A-Za-z]+' <<<"$loaded" | sort -u | tr '\n' ' ')"
  fi
done
exit $status
