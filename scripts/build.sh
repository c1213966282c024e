#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (or $TACTIKO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TACTIKO_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then
  # Objects are shared with checkouts at other paths (CI builds a fresh clone each time); the
  # debug information may then name the other checkout's folder.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
