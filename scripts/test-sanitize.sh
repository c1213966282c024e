#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# in its own folder and runs the whole test suite there. Any finding stops the
# test that made it, and so fails this script. Warnings are not errors here:
# the normal build checks them, and GCC gives false array-bounds warnings on
# sanitizer-instrumented code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${TACTIKO_SANITIZE_BUILD_DIR:-build-sanitize}
TACTIKO_BUILD_DIR="$dir" scripts/build.sh -DTACTIKO_WERROR=OFF -DTACTIKO_SANITIZE=ON -DTACTIKO_BUILD_BENCHMARKS=OFF
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=99:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=99"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --no-tests=error
