#!/usr/bin/env bash
# Builds the game and its tests when needed and runs every test; GL tests run on Mesa under Xvfb,
# sound on OpenAL Soft's null backend.
source "$(dirname "$0")/setup.sh"
vt_build "$VT_BUILD"
cd "$VT_BUILD"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$VT_JOBS" "$@"
