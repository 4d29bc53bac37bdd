#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# unit and gui tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a few seconds of fuzzing of every file reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2 --timeout 300

# The sanitizer build (clang, beside the libFuzzer targets): the program and
# its unit and gui tests again, every one under AddressSanitizer and
# UndefinedBehaviorSanitizer. A report fails the run. The e2e tests, minutes
# of real streams, run sanitized in the full run the README gives.
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_BUILD_BENCH=OFF >/dev/null
sanitized_tests=$(ninja -C build-check -t targets all | sed -n 's/^\(test_[a-z_]*_\(unit\|gui\)\): .*/\1/p' | sort -u)
# shellcheck disable=SC2086
cmake --build build-check --target $sanitized_tests fuzz_targets
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
ctest --test-dir build-check --output-on-failure -j2 --timeout 300 -L '^(unit|gui)$'

# Each fuzz target a few seconds from its seeds; what it finds is written
# to a scratch folder, never to the seed corpus.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in build-check/tests/fuzz/fuzz_*; do
  name=$(basename "$target")
  echo "== $name (5 s)"
  mkdir -p "$scratch/$name"
  "$target" -max_total_time=5 -artifact_prefix="$scratch/$name-" "$scratch/$name" \
    "tests/fuzz/corpus/${name#fuzz_}" 2>"$scratch/$name.log" || { tail -n 60 "$scratch/$name.log"; exit 1; }
  grep -E '^Done|#[0-9]+ *DONE' "$scratch/$name.log" || true
done
