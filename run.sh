#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs its main job.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake --preset default
cmake --build --preset default
exec build/default/bin/morvathen --disc build/default/bin/CinderHollow.cue "$@"
