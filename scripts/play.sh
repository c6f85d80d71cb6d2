#!/usr/bin/env bash
# Builds the game and its data when needed (only what the game needs, no tests) and starts it from
# its build folder, where base/ lies.
source "$(dirname "$0")/setup.sh"
cmake -S "$VT_ROOT" -B "$VT_BUILD" >/dev/null
cmake --build "$VT_BUILD" -j "$VT_JOBS" --target vortaline base
cd "$VT_BUILD"
exec ./vortaline
