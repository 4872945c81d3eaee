#!/usr/bin/env bash
# scripts/build over a stand-in cmake (its usual output, quickly): on a terminal the progress
# lines show, one over the other, and an error stays readable; without a terminal nothing but the
# error shows. The first argument is the source tree.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = "--build" ] || exit 0
echo "[ 10%] Building CXX object suite/core/CMakeFiles/zentracore.dir/Error.cpp.o"
echo "[ 55%] Building CXX object forms/CMakeFiles/nmantceforms.dir/DLLUFORM.cpp.o"
if [ -n "${FAKE_FAILS:-}" ]; then
  echo "/src/forms/DLLUFORM.cpp:12:3: error: falta un punto y coma"
  echo "[ 60%] Building CXX object forms/CMakeFiles/nmantceforms.dir/UNmAntCe.cpp.o"
  exit 2
fi
echo "[100%] Built target zentra"
FAKE
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH" ZENTRA_BUILD_DIR="$work/build" TERM=dumb
unset CI
fail() { echo "build_progress: $*"; exit 1; }

# On a terminal (script gives the build one).
out=$(script -qec "$source_dir/scripts/build" /dev/null) || fail "a good build failed: $out"
[[ $out == *"primera compilación"* ]] || fail "no word of a first build: $out"
[[ $out == *"[ 55%] Building CXX object forms"* ]] || fail "no progress: $out"
[[ $out == *$'\r'* ]] || fail "progress lines do not rewrite one line: $out"
[[ $out == *"build: listo"* ]] || fail "no end: $out"

set +e
out=$(FAKE_FAILS=1 script -qec "$source_dir/scripts/build" /dev/null)
code=$?
set -e
[ "$code" -ne 0 ] || fail "a failed build succeeded"
# What follows the last clearing of the progress line: the error, on its own lines.
tail=${out##*$'\033[K'}
[[ $tail == *"DLLUFORM.cpp:12:3: error: falta un punto y coma"* ]] || fail "the error is not shown after the progress: $out"
[[ $tail != *"[ 60%]"* ]] || fail "progress lines among the error: $tail"
[[ $out == *"build: la compilación falló"* ]] || fail "no word of the failure: $out"

# Without a terminal: quiet, the error alone.
out=$("$source_dir/scripts/build" 2>&1) || fail "a good build failed: $out"
[[ $out != *"%]"* && $out != *"listo"* ]] || fail "progress without a terminal: $out"
set +e
out=$(FAKE_FAILS=1 "$source_dir/scripts/build" 2>&1)
code=$?
set -e
[ "$code" -ne 0 ] || fail "a failed build succeeded"
[[ $out == *"error: falta un punto y coma"* && $out != *"%]"* ]] || fail "the error, alone: $out"
echo "build_progress: ok"
