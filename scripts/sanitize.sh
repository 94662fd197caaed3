#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (VORSHELL_SANITIZE)
# into build-asan/ (BUILD_DIR may point elsewhere) and runs the whole test suite with leak
# checking: any leak, out-of-bounds access, use after free or undefined behaviour fails the
# test that met it. Leaks of system libraries are listed, with their reason, in
# scripts/sanitizers/lsan.supp.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build-asan}
export VORSHELL_CONFIGURE_ARGS="-DVORSHELL_SANITIZE=ON -DVORSHELL_BENCH=OFF ${VORSHELL_CONFIGURE_ARGS:-}"
source "$top/scripts/bootstrap.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$top/scripts/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
