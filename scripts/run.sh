#!/usr/bin/env bash
# Installs what is missing, builds the program folder and starts Orvane from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target orvane
exec build/Orvane/orvane
