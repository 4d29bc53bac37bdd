#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then the
# data layer and the file readers again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a few seconds of fuzzing of every reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2 --timeout 300

# The sanitizer build (clang, beside the libFuzzer targets) builds only the
# unit tests of the data layer and of the layers whose readers take files
# from users, skin authors and servers. A report fails the run.
sanitized_tests="test_core_unit test_stations_unit test_recording_unit test_schedule_unit test_network_unit
  test_playback_unit test_appearance_unit"
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_BUILD_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build build-check --target $sanitized_tests fuzz_targets
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
for test in $sanitized_tests; do
  echo "== $test (ASan+UBSan)"
  "build-check/tests/$test" --gtest_brief=1
done

# Each fuzz target a few seconds from its seeds; what it finds is written
# to a scratch folder, never to the seed corpus.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in build-check/tests/fuzz/fuzz_*; do
  [[ -f $target && -x $target ]] || continue # a target's own log lies beside it
  name=$(basename "$target")
  echo "== $name (5 s)"
  mkdir -p "$scratch/$name"
  "$target" -max_total_time=5 -artifact_prefix="$scratch/$name-" "$scratch/$name" \
    "tests/fuzz/corpus/${name#fuzz_}" 2>"$scratch/$name.log" || { tail -n 60 "$scratch/$name.log"; exit 1; }
  grep -E '^Done|#[0-9]+ *DONE' "$scratch/$name.log" || true
done
