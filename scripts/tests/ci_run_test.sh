#!/usr/bin/env bash
# .ci/run in a copy of the tree whose stages are stubs: a stage that fails makes the whole run
# fail, whatever the other stages do, and every stage that ran still prints its time.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# run_case NAME SETUP_RC BUILD_RC TEST_RC EXPECTED_RC STAGES_SHOWN
run_case() {
    local name="$1" setup_rc="$2" build_rc="$3" test_rc="$4" expected="$5" shown="$6"
    local tree="$work/$name"
    mkdir -p "$tree/.ci" "$tree/scripts"
    cp "$here/.ci/run" "$tree/.ci/run"
    printf 'TARN_ROOT=%q\nTARN_BUILD=%q\n' "$tree" "$tree/build" > "$tree/scripts/env.sh"
    for stage in setup build test; do
        local rc_var="${stage}_rc"
        printf '#!/usr/bin/env bash\necho "%s ran"\nexit %d\n' "$stage" "${!rc_var}" \
            > "$tree/scripts/$stage"
        chmod +x "$tree/scripts/$stage"
    done
    local output rc=0
    output="$(bash "$tree/.ci/run" 2>&1)" || rc=$?
    if [ "$rc" -ne "$expected" ]; then
        echo "FAIL $name: exit $rc, expected $expected"; echo "$output"; failures=$((failures + 1))
        return
    fi
    local stage
    for stage in $shown; do
        if ! grep -q "^=== $stage took" <<<"$output"; then
            echo "FAIL $name: no time printed for stage $stage"; echo "$output"
            failures=$((failures + 1))
        fi
    done
    grep -q '^=== total' <<<"$output" || { echo "FAIL $name: no total"; failures=$((failures + 1)); }
}

#        name           setup build test  exit  stages that print their time
run_case all-pass       0     0     0     0     "setup build test"
run_case test-fails     0     0     8     8     "setup build test"
run_case build-fails    0     1     0     1     "setup build"
run_case setup-fails    100   0     0     100   "setup"

[ "$failures" -eq 0 ] && echo "ci_run_test: all cases passed"
exit "$failures"
