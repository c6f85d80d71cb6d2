#!/usr/bin/env bash
# Builds the game when needed and starts it from its build folder, where base/ lies.
source "$(dirname "$0")/setup.sh"
vt_build "$VT_BUILD"
cd "$VT_BUILD"
exec ./vortaline
