# Shared by scripts/sanitize.sh, scripts/fuzz.sh and scripts/tsan.sh: the sanitized build's folder,
# its configuration and the sanitizers' run-time options. Sourced, not run.
ZB_SAN_BUILD=${ZB_SAN_BUILD_DIR:-build-san}
ZB_JOBS=${ZB_JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}

# Every checking build compiles through ccache when there is one.
zb_launcher=()
if command -v ccache >/dev/null; then
  zb_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

zb_configure_sanitized() {
  cmake -S . -B "$ZB_SAN_BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    -DZB_FUZZ=ON -DZB_WERROR=OFF "${zb_launcher[@]}" >/dev/null
}
