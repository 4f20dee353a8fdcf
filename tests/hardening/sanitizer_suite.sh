#!/usr/bin/env bash
# Builds the whole project a second time with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs its test suite there. Any finding fails: every sanitized process gets an exit status
# of its own on a finding, and writes its report to a log directory that must stay empty, so a
# finding in a subprocess whose exit status a test does not look at is caught too.
#   sanitizer_suite.sh SOURCE_DIR BUILD_DIR CXX_COMPILER
set -uo pipefail
source_dir=$1
build_dir=$2
compiler=$3
jobs=${MIVORA_NESTED_JOBS:-$(nproc)}
logs="$build_dir/sanitizer-logs"

mkdir -p "$build_dir"
started=$(date +%s)
# The nested tree runs neither the benchmarks nor the nested suites themselves (no recursion).
if ! cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIVORA_SANITIZE=ON -DMIVORA_BENCH=OFF -DMIVORA_NESTED_SUITES=OFF >"$build_dir/nested-configure.log" 2>&1; then
    cat "$build_dir/nested-configure.log"
    echo "sanitizer suite: configuring the sanitized tree failed"
    exit 1
fi
if ! cmake --build "$build_dir" -j "$jobs" >"$build_dir/nested-build.log" 2>&1; then
    tail -n 80 "$build_dir/nested-build.log"
    echo "sanitizer suite: building the sanitized tree failed"
    exit 1
fi
built=$(date +%s)

rm -rf "$logs"
mkdir -p "$logs"
suppressions="$source_dir/tests/hardening/lsan.supp"
export ASAN_OPTIONS="exitcode=86:log_path=$logs/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="exitcode=87:log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
# Only what went wrong is worth showing: the failures with their output, and the summary.
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" >"$build_dir/nested-test.log" 2>&1
status=$?
grep -v -E '^ +Start |Test +#[0-9]+: .* +Passed ' "$build_dir/nested-test.log"
# The machine's tests once more with the stack as AddressSanitizer leaves it by default. A struct
# built on the stack and copied whole brings its padding bytes along, and the tests that compare
# two machines byte for byte see those bytes differ only here: the fake frames of the run above
# hold mostly zeros.
machine_log="$build_dir/nested-machine-real-stack.log"
if ! ASAN_OPTIONS="${ASAN_OPTIONS/detect_stack_use_after_return=1/detect_stack_use_after_return=0}" \
    "$build_dir/tests/machine/machine_tests" --gtest_brief=1 >"$machine_log" 2>&1; then
    tail -n 60 "$machine_log"
    echo "sanitizer suite: the machine's tests failed on the real stack"
    status=1
fi
finished=$(date +%s)

findings=$(find "$logs" -type f | sort)
if [ -n "$findings" ]; then
    for report in $findings; do
        echo "=== $report"
        cat "$report"
    done
    echo "sanitizer suite: sanitizer findings above"
    status=1
fi
echo "sanitizer suite: build $((built - started)) s, tests $((finished - built)) s, $jobs jobs"
exit $status
